import QtQuick
import QtQuick.Layouts
import Tavrel
import SettingsCpp
import UtilsCpp
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The centre view of the call window: one view of the call at a time (active speaker, grid,
// waiting for others, paused tile), the movable local preview over it, and the end text.
Item {
    id: mainItem

    property var call: null
    property var conference: call && call.core ? call.core.conference : null
    property bool callTerminatedByUser: false
    property bool callStarted: call && call.core ? call.core.isStarted === true : false
    readonly property var callState: call && call.core ? call.core.state : undefined
    // Follows the call, except for the moment a restore after local sharing sets it.
    property int conferenceLayout: call && call.core ? call.core.conferenceVideoLayout : TavrelEnums.ConferenceLayout.ActiveSpeaker
    property int participantDeviceCount: conference && conference.core ? (conference.core.participantDeviceCount ?? 0) : -1
    readonly property bool joinedByRemote: conference !== null && call !== null && call.core.dir === TavrelEnums.CallDir.Incoming
    readonly property string conferenceInitiator: call && call.core ? call.core.remoteName : ""
    property int lastConfLayoutBeforeSharing: -1
    property string localAddress: !call || !call.core ? ""
                                  : conference && conference.core && conference.core.me && conference.core.me.core
                                    ? conference.core.me.core.sipAddress : call.core.localAddress
    // The preview is hidden for good at End and Released until another call is given.
    property bool previewClosed: false
    readonly property var localAccountObj: localAddress.length > 0 ? UtilsCpp.findLocalAccountByAddress(localAddress) : null
    // The view's kind, for the selection and the preview rule.
    property string currentView: ""

    readonly property var outgoingStates: [TavrelEnums.CallState.OutgoingInit, TavrelEnums.CallState.OutgoingProgress,
                                            TavrelEnums.CallState.OutgoingRinging]

    function chosenView(): string {
        if (!conference)
            return "activeSpeaker"
        if (callState === TavrelEnums.CallState.Paused)
            return "pause"
        if ((conference.core && conference.core.isScreenSharingEnabled)
                || (conferenceLayout === TavrelEnums.ConferenceLayout.ActiveSpeaker && participantDeviceCount > 1))
            return "activeSpeaker"
        if (participantDeviceCount <= 1)
            return "waiting"
        return "grid"
    }
    function componentOf(view: string): Component {
        return view === "grid" ? gridComponent : view === "pause" ? pauseStickerComponent
             : view === "waiting" ? waitingForOthersComponent : activeSpeakerComponent
    }
    function setConferenceLayout(): void {
        if (conference && conference.core && !conference.core.isLocalScreenSharing && lastConfLayoutBeforeSharing !== -1) {
            callLayout.sourceComponent = undefined
            currentView = ""
            const restored = lastConfLayoutBeforeSharing
            lastConfLayoutBeforeSharing = -1
            // Runs the selection through the change handler; the call's next layout change is
            // followed again (followCallLayout).
            conferenceLayout = restored
        }
        const view = chosenView()
        if (view === currentView)
            return
        console.log("new source is different from the current one, update it")
        // Emptied first: the old view's video items are gone before the new view makes its own.
        callLayout.sourceComponent = undefined
        currentView = view
        callLayout.sourceComponent = componentOf(view)
    }
    function resetPosition(): void {
        preview.anchors.right = mainItem.right
        preview.anchors.bottom = mainItem.bottom
        preview.anchors.rightMargin = previewMouseArea.margin
        preview.anchors.bottomMargin = previewMouseArea.margin
    }

    onCallChanged: {
        previewClosed = false
        conferenceLayout = Qt.binding(function () {
            return mainItem.call && mainItem.call.core ? mainItem.call.core.conferenceVideoLayout
                                                       : TavrelEnums.ConferenceLayout.ActiveSpeaker
        })
    }
    onParticipantDeviceCountChanged: setConferenceLayout()
    onConferenceLayoutChanged: {
        console.log("CallLayout change : " + conferenceLayout)
        setConferenceLayout()
    }
    onCallStateChanged: {
        if (callState === TavrelEnums.CallState.End || callState === TavrelEnums.CallState.Released)
            previewClosed = true
        else
            setConferenceLayout()
    }
    Component.onCompleted: setConferenceLayout()

    // After a restore broke the binding, the call's later layout changes still lead.
    Connections {
        id: followCallLayout
        target: mainItem.call && mainItem.call.core ? mainItem.call.core : null
        ignoreUnknownSignals: true
        function onConferenceVideoLayoutChanged() {
            mainItem.conferenceLayout = mainItem.call.core.conferenceVideoLayout
        }
    }
    Connections {
        target: mainItem.conference && mainItem.conference.core ? mainItem.conference.core : null
        ignoreUnknownSignals: true
        function onIsScreenSharingEnabledChanged() {
            mainItem.setConferenceLayout()
        }
        function onIsLocalScreenSharingChanged() {
            if (mainItem.conference.core.isLocalScreenSharing)
                mainItem.lastConfLayoutBeforeSharing = mainItem.conferenceLayout
            mainItem.setConferenceLayout()
        }
    }

    Text {
        id: callTerminatedText
        objectName: "callTerminatedText"
        z: 1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Utils.getSizeWithScreenRatio(25)
        visible: mainItem.callState === TavrelEnums.CallState.End || mainItem.callState === TavrelEnums.CallState.Error
                 || mainItem.callState === TavrelEnums.CallState.Released
        color: DefaultStyle.main2_900
        font.pixelSize: Utils.getSizeWithScreenRatio(22)
        font.weight: Utils.getSizeWithScreenRatio(300)
        textFormat: Text.PlainText
        text: mainItem.conference ? Utils.textOr(qsTr("meeting_event_conference_destroyed"), "meeting_event_conference_destroyed", "You have left the meeting")
            : mainItem.callTerminatedByUser ? Utils.textOr(qsTr("call_ended_by_user"), "call_ended_by_user", "You have ended the call")
            : mainItem.callStarted ? Utils.textOr(qsTr("call_ended_by_remote"), "call_ended_by_remote", "Your caller has ended the call")
            : mainItem.call && mainItem.call.core ? mainItem.call.core.lastErrorMessage : ""
    }
    Loader {
        id: callLayout
        objectName: "callLayoutLoader"
        anchors.fill: parent
        property string view: mainItem.currentView
    }
    Sticker {
        id: preview
        objectName: "preview"
        qmlName: "P"
        previewEnabled: true
        width: Utils.getSizeWithScreenRatio(300)
        height: Utils.getSizeWithScreenRatio(180)
        anchors.right: mainItem.right
        anchors.bottom: mainItem.bottom
        anchors.rightMargin: Utils.getSizeWithScreenRatio(20)
        anchors.bottomMargin: Utils.getSizeWithScreenRatio(10)
        call: mainItem.call
        account: mainItem.localAccountObj && mainItem.localAccountObj.value ? mainItem.localAccountObj.value : null
        displayAll: false
        displayPresence: false
        visible: !mainItem.previewClosed && !!mainItem.call && !!mainItem.call.core && mainItem.call.core.cameraEnabled === true
                 && (mainItem.currentView === "activeSpeaker" || mainItem.currentView === "waiting")
                 && mainItem.outgoingStates.indexOf(mainItem.callState) < 0
                 && !(mainItem.conference && mainItem.conference.core && mainItem.conference.core.isScreenSharingEnabled)
                 && mainItem.participantDeviceCount <= 2
        onVideoEnabledChanged: console.log("Preview : " + videoEnabled + " / " + visible + " / " + (mainItem.call ? "call" : "no call"))
        onVisibleChanged: console.log("Preview : " + videoEnabled + " / " + visible + " / " + (mainItem.call ? "call" : "no call"))
        MovableMouseArea {
            id: previewMouseArea
            objectName: "previewMouseArea"
            anchors.fill: parent
            movableArea: mainItem
            margin: Utils.getSizeWithScreenRatio(10)
            drag.target: preview
            onDraggingChanged: {
                if (dragging) {
                    preview.anchors.right = undefined
                    preview.anchors.bottom = undefined
                }
            }
            onRequestResetPosition: mainItem.resetPosition()
            onVisibleChanged: if (!visible) mainItem.resetPosition()
        }
    }

    Component {
        id: activeSpeakerComponent
        ActiveSpeakerLayout {
            objectName: "activeSpeakerView"
            call: mainItem.call
        }
    }
    Component {
        id: gridComponent
        CallGridLayout {
            objectName: "gridView"
            call: mainItem.call
        }
    }
    Component {
        id: pauseStickerComponent
        Sticker {
            objectName: "pauseView"
            call: mainItem.call
            previewEnabled: true
            displayAll: !mainItem.conference
        }
    }
    Component {
        id: waitingForOthersComponent
        Rectangle {
            objectName: "waitingForOthers"
            color: DefaultStyle.surfaceCard
            border.color: DefaultStyle.borderSubtle
            border.width: 1
            radius: DefaultStyle.radiusLg
            ColumnLayout {
                anchors.centerIn: parent
                spacing: Utils.getSizeWithScreenRatio(22)
                width: waitText.implicitWidth
                Text {
                    id: waitText
                    objectName: "waitText"
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(67)
                    Layout.alignment: Qt.AlignHCenter
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    // The initiator is a name or number from outside: masked like every other.
                    text: mainItem.joinedByRemote ? UtilsCpp.maskPhone(mainItem.conferenceInitiator, SettingsCpp.privacyMode)
                                                  : Utils.textOr(qsTr("conference_call_empty"), "conference_call_empty", "Waiting for other participants…")
                    color: DefaultStyle.main2_900
                    font.pixelSize: Utils.getSizeWithScreenRatio(30)
                    font.weight: Utils.getSizeWithScreenRatio(300)
                }
                BigButton {
                    objectName: "shareLinkButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: !mainItem.joinedByRemote
                    // The label's room depends on the button's width: a width of its own breaks the loop.
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(190)
                    text: Utils.textOr(qsTr("conference_share_link_title"), "conference_share_link_title", "Share link")
                    icon.source: AppIcons.shareNetwork
                    color: "transparent"
                    pressedColor: DefaultStyle.main2_200
                    textColor: DefaultStyle.main2_600
                    contentImageColor: DefaultStyle.main2_600
                    onClicked: mainItem.copyShareNumber()
                }
            }
        }
    }

    function copyShareNumber(): void {
        let number = ""
        if (conference && conference.core) {
            const party = UtilsCpp.formatRemoteParty(conference.core.uri)
            if (party && party.dialNumber && party.dialNumber.length > 0)
                number = party.primaryText
        }
        if (number.length === 0 && call && call.core) {
            if (call.core.remoteNumber.length > 0) {
                number = call.core.remoteNumber
            } else {
                const name = call.core.remoteName
                if (/[0-9]/.test(name) && name.indexOf("@") < 0 && name.toLowerCase().indexOf("sip:") < 0)
                    number = name
            }
        }
        if (number.length > 0 && UtilsCpp.copyToClipboard(number))
            mainWindow.showInformationPopup(Utils.textOr(qsTr("number_copied_to_clipboard_toast"), "number_copied_to_clipboard_toast", "Number copied"),
                                            Utils.textOr(qsTr("number_copied_to_clipboard_message"), "number_copied_to_clipboard_message", "The number has been copied to the clipboard"), true)
        else
            mainWindow.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                            Utils.textOr(qsTr("number_copy_to_clipboard_error"), "number_copy_to_clipboard_error", "Error copying number"), false)
    }
}
