import QtQuick
import QtQuick.Layouts
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The call's media statistics as lines the call object builds; each line can be focused and
// keeps announcing the value it had when it got the focus.
ColumnLayout {
    id: mainItem

    property var call: null
    readonly property var audioStats: call && call.core ? call.core.audioStats : null
    readonly property var videoStats: call && call.core ? call.core.videoStats : null

    component StatText: Text {
        id: statText
        property string accessibleText: ""
        // Read from the start: the attached object sees focus events only once it exists.
        readonly property bool keyboardFocus: FocusHelper.keyboardFocus
        activeFocusOnTab: text.length > 0
        Layout.alignment: Qt.AlignHCenter
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Utils.getSizeWithScreenRatio(12)
        font.weight: Utils.getSizeWithScreenRatio(500)
        Accessible.role: Accessible.StaticText
        Accessible.name: accessibleText
        Component.onCompleted: statText.accessibleText = statText.text
        onTextChanged: if (!statText.activeFocus) statText.accessibleText = statText.text
        onActiveFocusChanged: if (statText.activeFocus) statText.accessibleText = statText.text
        Rectangle {
            anchors.fill: parent
            anchors.margins: -Utils.getSizeWithScreenRatio(3)
            color: "transparent"
            radius: Utils.getSizeWithScreenRatio(4)
            border.color: DefaultStyle.main2_900
            border.width: Utils.getSizeWithScreenRatio(2)
            // As on the application's controls: a frame for focus from the keyboard, none when
            // the page opened by mouse hands its first line the focus.
            visible: statText.activeFocus && statText.keyboardFocus
        }
    }

    objectName: "statsPanel"
    spacing: Utils.getSizeWithScreenRatio(20)

    RoundedPane {
        objectName: "audioStatsPane"
        Layout.fillWidth: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(13)
        Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
        leftPadding: Utils.getSizeWithScreenRatio(16)
        rightPadding: Utils.getSizeWithScreenRatio(16)
        topPadding: Utils.getSizeWithScreenRatio(13)
        bottomPadding: Utils.getSizeWithScreenRatio(13)
        contentItem: ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(12)
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: Utils.textOr(qsTr("call_stats_audio_title"), "call_stats_audio_title", "Audio")
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Typography.p2.weight
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Utils.getSizeWithScreenRatio(8)
                StatText { objectName: "audioCodec"; text: mainItem.audioStats ? mainItem.audioStats.codec : "" }
                StatText { objectName: "audioBandwidth"; text: mainItem.audioStats ? mainItem.audioStats.bandwidth : "" }
                StatText { objectName: "audioLossRate"; text: mainItem.audioStats ? mainItem.audioStats.lossRate : "" }
                StatText { objectName: "audioJitter"; text: mainItem.audioStats ? mainItem.audioStats.jitterBufferSize : "" }
            }
        }
    }
    RoundedPane {
        objectName: "videoStatsPane"
        Layout.fillWidth: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
        leftPadding: Utils.getSizeWithScreenRatio(16)
        rightPadding: Utils.getSizeWithScreenRatio(16)
        topPadding: Utils.getSizeWithScreenRatio(13)
        bottomPadding: Utils.getSizeWithScreenRatio(13)
        visible: mainItem.call !== null && mainItem.call.core !== undefined
                 && (mainItem.call.core.localVideoEnabled || mainItem.call.core.remoteVideoEnabled)
        contentItem: ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(12)
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: Utils.textOr(qsTr("call_stats_video_title"), "call_stats_video_title", "Video")
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Typography.p2.weight
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Utils.getSizeWithScreenRatio(8)
                StatText { objectName: "videoCodec"; text: mainItem.videoStats ? mainItem.videoStats.codec : "" }
                StatText { objectName: "videoBandwidth"; text: mainItem.videoStats ? mainItem.videoStats.bandwidth : "" }
                StatText { objectName: "videoLossRate"; text: mainItem.videoStats ? mainItem.videoStats.lossRate : "" }
                StatText { objectName: "videoResolution"; text: mainItem.videoStats ? mainItem.videoStats.resolution : "" }
                StatText { objectName: "videoFps"; text: mainItem.videoStats ? mainItem.videoStats.fps : "" }
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
