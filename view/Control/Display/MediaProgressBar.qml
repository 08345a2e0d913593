import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The bar of an audio message, while it plays or records: the accent track with its played
// part darkened, a play, pause or stop button and the time pill. It neither plays nor records:
// the host gives position and duration, answers refreshPositionRequested (every 5 ms while the
// bar runs) and acts on the button, seeks and the end.
ProgressBar {
    id: root

    property bool stopAtEnd: true
    property bool resetAtEnd: true
    property int progressDuration: 0
    property int progressPosition: 0
    property bool blockValueAtEnd: true
    property bool recording: false
    readonly property bool running: animationTest.running
    // The software scene graph draws no shader effect: there the played part is drawn as it is,
    // its ends rounded like the track's, rather than not at all.
    readonly property bool effectsDrawn: GraphicsInfo.api !== GraphicsInfo.Software

    signal playStopButtonToggled()
    signal endReached()
    signal refreshPositionRequested()
    signal seekRequested(int ms)

    function start(): void {
        value = 0
        animationTest.start()
    }
    function resume(): void {
        if (value >= 100)
            value = 0
        animationTest.start()
    }
    function stop(): void {
        animationTest.stop()
    }

    padding: 0
    clip: true
    // Above 100 runs the end rule; 0 to 100 are ordinary positions.
    to: 101
    value: progressPosition * to / progressDuration

    // The values the rule writes run it again and change nothing.
    onValueChanged: {
        if (!(value > 100))
            return
        if (stopAtEnd)
            stop()
        if (resetAtEnd) {
            value = 0
            progressPosition = 0
        } else if (blockValueAtEnd) {
            value = 100
            progressPosition = progressDuration
        }
        endReached()
    }

    Timer {
        id: animationTest
        objectName: "animationTest"
        interval: 5
        repeat: true
        onTriggered: root.refreshPositionRequested()
    }

    background: Item {
        anchors.fill: parent
        Rectangle {
            id: backgroundArea
            objectName: "backgroundArea"
            anchors.fill: parent
            radius: Utils.getSizeWithScreenRatio(70)
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: DefaultStyle.main1_300 }
                GradientStop { position: 1.0; color: DefaultStyle.main1_500_main }
            }
        }
        Rectangle {
            id: mask
            anchors.fill: parent
            radius: backgroundArea.radius
            color: "black"
            visible: false
            layer.enabled: root.effectsDrawn
        }
        Item {
            id: progressRectangle
            anchors.fill: parent
            visible: !root.effectsDrawn
            layer.enabled: root.effectsDrawn
            Rectangle {
                objectName: "playedPart"
                width: root.barWidth
                height: parent.height
                radius: root.effectsDrawn ? 0 : backgroundArea.radius
                color: DefaultStyle.grey_0
                opacity: 0.5
            }
        }
        // The played part, clipped to the rounded track by the mask's alpha.
        ShaderEffect {
            id: opacityEffect
            objectName: "opacityEffect"
            visible: root.effectsDrawn
            anchors.fill: progressRectangle
            property var source: progressRectangle
            property var maskSource: mask
            fragmentShader: "qrc:/data/shaders/opacityMask.frag.qsb"
        }
        MouseArea {
            id: progression
            objectName: "progression"
            anchors.fill: parent
            onClicked: mouse => {
                const ms = Math.trunc(mouse.x * root.progressDuration / width)
                root.seekRequested(Number.isFinite(ms) ? ms : 0)
            }
        }
    }

    contentItem: Item {
        RoundButton {
            id: playButton
            objectName: "playButton"
            z: parent.z + 1
            anchors.left: parent.left
            anchors.leftMargin: Utils.getSizeWithScreenRatio(9)
            anchors.verticalCenter: parent.verticalCenter
            icon.width: Utils.getSizeWithScreenRatio(14)
            icon.height: Utils.getSizeWithScreenRatio(14)
            style: ButtonStyle.player
            icon.source: !root.running ? AppIcons.playFill : root.recording ? AppIcons.stopFill : AppIcons.pauseFill
            Accessible.name: !root.running
                ? Utils.textOr(qsTr("media_play_accessible_name"), "media_play_accessible_name", "Play")
                : root.recording
                  ? Utils.textOr(qsTr("media_stop_recording_accessible_name"), "media_stop_recording_accessible_name", "Stop recording")
                  : Utils.textOr(qsTr("media_pause_accessible_name"), "media_pause_accessible_name", "Pause")
            onClicked: root.playStopButtonToggled()
        }
        Control.Control {
            id: durationPill
            objectName: "durationPill"
            anchors.right: parent.right
            anchors.rightMargin: Utils.getSizeWithScreenRatio(9)
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: Utils.getSizeWithScreenRatio(18)
            rightPadding: Utils.getSizeWithScreenRatio(18)
            topPadding: Utils.getSizeWithScreenRatio(5)
            bottomPadding: Utils.getSizeWithScreenRatio(5)
            background: Rectangle {
                anchors.fill: parent
                color: DefaultStyle.grey_0
                radius: Utils.getSizeWithScreenRatio(50)
            }
            contentItem: RowLayout {
                objectName: "durationRow"
                spacing: root.recording ? Utils.getSizeWithScreenRatio(5) : 0
                EffectImage {
                    objectName: "recordingDot"
                    visible: root.recording
                    imageSource: AppIcons.recordFill
                    colorizationColor: DefaultStyle.danger_500_main
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                }
                Text {
                    id: durationText
                    objectName: "durationText"
                    font.pixelSize: Typography.p1.pixelSize
                    font.weight: Typography.p1.weight
                    // Whole seconds, the fraction dropped.
                    text: UtilsCpp.formatElapsedTime(Math.floor((root.progressPosition > 0 ? root.progressPosition : root.progressDuration) / 1000))
                }
            }
        }
    }
}
