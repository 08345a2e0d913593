import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tavrel
import SettingsCpp
import UtilsCpp
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// One party of a call as a tile: its live video with rounded corners while a renderer shows
// it, else its avatar with name and number, or the ringing, joining or paused state. Every
// name and number is masked in privacy mode. The video item is made only while it can show
// something and rebuilt whenever it asks for a new renderer, after a wait that grows while no
// renderer comes.
Item {
    id: mainItem

    property bool previewEnabled: false
    property bool securityBreach: false
    property var call: null
    property var conference: call && call.core ? call.core.conference : null
    property var callState: call && call.core ? call.core.state : undefined
    property var account: null
    property var participantDevice: null
    property bool displayBorder: participantDevice && participantDevice.core ? participantDevice.core.isSpeaking === true : false
    property alias displayPresence: avatar.displayPresence
    property alias secured: avatar.secured
    property color color: DefaultStyle.surfaceCard
    property real radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)
    property var securityLevel: avatar.securityLevel
    property bool remoteIsPaused: participantDevice && participantDevice.core ? participantDevice.core.isPaused === true
                                  : previewEnabled ? callState === TavrelEnums.CallState.Paused
                                  : callState === TavrelEnums.CallState.PausedByRemote
    property var localNameObj: previewEnabled && call && call.core ? UtilsCpp.formatRemoteParty(call.core.localAddress) : null
    property string localName: localNameObj && localNameObj.primaryText ? localNameObj.primaryText : ""
    property string displayName: account && account.core ? (account.core.displayName ?? "")
                                 : participantDevice && participantDevice.core ? (participantDevice.core.displayName ?? "")
                                 : call && call.core ? (previewEnabled ? localName : call.core.remoteName) : ""
    property string accountIdentity: account && account.core ? (account.core.identityAddress ?? "") : ""
    property bool videoEnabled: (previewEnabled && call && call.core && call.core.cameraEnabled)
                                || (!previewEnabled && call && call.core && call.core.remoteVideoEnabled)
                                || (participantDevice && participantDevice.core && participantDevice.core.videoEnabled === true)
    property string qmlName: ""
    property bool displayAll: call !== null && call !== undefined
    property bool mutedStatus: participantDevice && participantDevice.core ? participantDevice.core.isMuted === true
                               : account && call && call.core ? (call.core.conference !== null && call.core.microphoneMuted) : false
    // Renderers asked for in vain since the source last changed or a renderer came; the video
    // item waits longer before each new request (CameraGui.retryDelayMs).
    property int failedRenders: 0
    readonly property bool videoShown: cameraLoader.item !== null && cameraLoader.item.isReady === true
    // The software scene graph draws no shader effect: there the video shows square, as it is,
    // rather than hidden under a rounding that is never drawn.
    readonly property bool effectsDrawn: GraphicsInfo.api !== GraphicsInfo.Software

    function formattedIdentityUser(address: string): string {
        if (address.length === 0)
            return ""
        const party = UtilsCpp.formatRemoteParty(address)
        if (party && party.dialNumber && party.dialNumber.length > 0)
            return party.primaryText
        const user = UtilsCpp.getUsername(address)
        if (!user || user.indexOf("@") >= 0 || user.toLowerCase().indexOf("sip:") >= 0)
            return ""
        return user
    }

    width: 200
    height: 300

    onCallChanged: failedRenders = 0
    onParticipantDeviceChanged: failedRenders = 0
    onPreviewEnabledChanged: failedRenders = 0

    Rectangle {
        id: background
        objectName: "stickerBackground"
        anchors.fill: parent
        radius: mainItem.radius
        color: noCameraLayout.visible ? mainItem.color : "transparent"
        border.color: mainItem.displayBorder ? DefaultStyle.main1_500_main : DefaultStyle.borderSubtle
        border.width: mainItem.displayBorder ? Utils.getSizeWithScreenRatio(2) : Utils.getSizeWithScreenRatio(1)

        Item {
            id: noCameraLayout
            objectName: "noCameraLayout"
            anchors.fill: parent
            visible: !cameraLoader.active || cameraLoader.status !== Loader.Ready || !mainItem.videoShown

            BusyIndicator {
                objectName: "ringingIndicator"
                // main2_100 is the card's own colour: the indicator would not show on it.
                indicatorColor: DefaultStyle.main2_600
                indicatorWidth: Utils.getSizeWithScreenRatio(42)
                indicatorHeight: Utils.getSizeWithScreenRatio(42)
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: Utils.getSizeWithScreenRatio(81)
                visible: !mainItem.account && mainItem.callState !== undefined
                         && [TavrelEnums.CallState.OutgoingInit, TavrelEnums.CallState.OutgoingProgress,
                             TavrelEnums.CallState.OutgoingRinging, TavrelEnums.CallState.OutgoingEarlyMedia,
                             TavrelEnums.CallState.IncomingReceived].indexOf(mainItem.callState) >= 0
            }
            Item {
                id: centerItem
                anchors.centerIn: parent
                visible: !mainItem.remoteIsPaused
                width: mainItem.conference ? Math.min(mainItem.width, mainItem.height) * 142 / 372 : Utils.getSizeWithScreenRatio(120)
                height: width
                Avatar {
                    id: avatar
                    anchors.fill: parent
                    visible: !joiningView.visible
                    account: mainItem.account
                    call: mainItem.previewEnabled ? null : mainItem.call
                    displayNameVal: mainItem.displayName
                    securityBreach: mainItem.securityBreach ? true : avatar.securityLevel === TavrelEnums.SecurityLevel.Unsafe
                }
                ColumnLayout {
                    id: joiningView
                    objectName: "joiningView"
                    anchors.centerIn: parent
                    spacing: 0
                    visible: mainItem.participantDevice !== null && mainItem.participantDevice.core !== undefined
                             && (mainItem.participantDevice.core.state === TavrelEnums.ParticipantDeviceState.Joining
                                 || mainItem.participantDevice.core.state === TavrelEnums.ParticipantDeviceState.Alerting)
                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        indicatorColor: DefaultStyle.main2_600
                        indicatorWidth: Utils.getSizeWithScreenRatio(42)
                        indicatorHeight: Utils.getSizeWithScreenRatio(42)
                    }
                    Text {
                        Layout.topMargin: Utils.getSizeWithScreenRatio(15)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(27)
                        Layout.alignment: Qt.AlignHCenter
                        text: Utils.textOr(qsTr("conference_participant_joining_text"), "conference_participant_joining_text", "joining…")
                        color: DefaultStyle.main2_900
                        font.pixelSize: Utils.getSizeWithScreenRatio(20)
                        font.weight: Utils.getSizeWithScreenRatio(500)
                    }
                }
            }
            ColumnLayout {
                objectName: "pausedView"
                anchors.centerIn: parent
                spacing: Utils.getSizeWithScreenRatio(12)
                visible: mainItem.remoteIsPaused
                EffectImage {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: mainItem.width / 8
                    Layout.preferredHeight: mainItem.width / 8
                    imageSource: AppIcons.pause
                    colorizationColor: DefaultStyle.main2_900
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: Utils.textOr(qsTr("conference_participant_paused_text"), "conference_participant_paused_text", "Paused")
                    color: DefaultStyle.main2_900
                    font.pixelSize: Utils.getSizeWithScreenRatio(20)
                    font.weight: Utils.getSizeWithScreenRatio(500)
                }
            }
            ColumnLayout {
                id: caption
                objectName: "caption"
                anchors.top: centerItem.bottom
                anchors.topMargin: Utils.getSizeWithScreenRatio(21)
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0
                visible: mainItem.displayAll && !mainItem.remoteIsPaused && !mainItem.conference
                Text {
                    id: captionName
                    objectName: "remotePartyCaptionName"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: UtilsCpp.maskPhone(mainItem.displayName, SettingsCpp.privacyMode)
                    color: DefaultStyle.main2_900
                    font.pixelSize: Utils.getSizeWithScreenRatio(22)
                    font.weight: Typography.h4.weight
                }
                Text {
                    objectName: "remotePartyNumber"
                    // A party known only by its number is named once, not twice.
                    visible: text !== "" && text !== captionName.text
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: UtilsCpp.maskPhone(mainItem.call && mainItem.call.core ? mainItem.call.core.remoteNumber : "", SettingsCpp.privacyMode)
                    color: DefaultStyle.textSecondary
                    font.family: DefaultStyle.monoFont
                    font.pixelSize: Utils.getSizeWithScreenRatio(14)
                    font.weight: Typography.p1.weight
                }
            }
        }
        Loader {
            id: cameraLoader
            objectName: "cameraLoader"
            property bool reset: false
            anchors.fill: parent
            active: mainItem.visible && !mainItem.remoteIsPaused && mainItem.videoEnabled
                    && mainItem.callState !== TavrelEnums.CallState.End && mainItem.callState !== TavrelEnums.CallState.Released
                    && !reset
            onActiveChanged: console.log("(" + mainItem.qmlName + ") Camera active " + active + ", visible=" + mainItem.visible
                                         + ", videoEnabled=" + mainItem.videoEnabled + ", reset=" + reset)
            Timer {
                id: resetTimer
                interval: 1
                repeat: false
                triggeredOnStart: true
                onTriggered: cameraLoader.reset = !cameraLoader.reset
            }
            sourceComponent: Item {
                readonly property bool isReady: cameraItem.isReady
                property alias cameraItem: cameraItem
                CameraGui {
                    id: cameraItem
                    objectName: "cameraItem"
                    anchors.fill: parent
                    qmlName: mainItem.qmlName
                    isPreview: mainItem.previewEnabled
                    call: mainItem.call
                    participantDevice: mainItem.participantDevice
                    failedAttempts: mainItem.failedRenders
                    onIsReadyChanged: if (cameraItem.isReady) mainItem.failedRenders = 0
                    onRequestNewRenderer: {
                        console.log("Request new renderer for " + mainItem.qmlName)
                        mainItem.failedRenders += 1
                        resetTimer.restart()
                    }
                }
                ShaderEffectSource {
                    id: cameraTexture
                    anchors.fill: parent
                    sourceItem: mainItem.effectsDrawn ? cameraItem : null
                    hideSource: mainItem.effectsDrawn
                    live: true
                    visible: false
                }
                ShaderEffect {
                    id: roundEffect
                    objectName: "roundEffect"
                    anchors.fill: parent
                    visible: cameraItem.isReady && mainItem.effectsDrawn
                    property variant src: cameraTexture
                    property real radius: mainItem.radius
                    property real edgeSoftness: 0.9
                    property real shadowSoftness: 0.5
                    fragmentShader: "qrc:/data/shaders/roundEffect.frag.qsb"
                }
            }
        }
        Text {
            objectName: "remotePartyName"
            // Names the party over its video or in a tile without a caption; under the caption
            // it would repeat the name just above it.
            visible: !caption.visible
            // Outlined, so that it stays readable over bright video.
            style: Text.Outline
            styleColor: DefaultStyle.grey_0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Utils.getSizeWithScreenRatio(10)
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            color: DefaultStyle.main2_900
            font.pixelSize: Utils.getSizeWithScreenRatio(14)
            font.weight: Utils.getSizeWithScreenRatio(500)
            text: UtilsCpp.maskPhone(mainItem.displayName.length > 0 ? mainItem.displayName
                                                                      : mainItem.formattedIdentityUser(mainItem.accountIdentity),
                                     SettingsCpp.privacyMode)
        }
    }
    // Qt 6.4 has no MultiEffect: the shadow is drawn by the compatibility module's DropShadow.
    DropShadow {
        id: shadow
        anchors.fill: background
        source: background
        color: DefaultStyle.grey_1000
        radius: 8
        samples: 17
        opacity: 0.5
        z: -1
    }
    RowLayout {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: Utils.getSizeWithScreenRatio(8)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
        height: Utils.getSizeWithScreenRatio(18)
        Rectangle {
            id: muteIcon
            objectName: "muteIcon"
            visible: mainItem.mutedStatus
            readonly property real side: Math.min(Math.round(mainItem.width / 16), Utils.getSizeWithScreenRatio(20))
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            radius: side / 2
            color: DefaultStyle.grey_0
            EffectImage {
                anchors.fill: parent
                imageSource: AppIcons.microphoneSlash
                colorizationColor: DefaultStyle.main2_500_main
            }
        }
    }
}
