import QtQuick
import QtQuick.Layouts
import Tavrel
import SettingsCpp
import UtilsCpp
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The calls going on at the same time, one row each with the party, its state and its actions;
// in transfer mode the current call is left out and the others that are past their setup can
// be chosen as the transfer's destination. Names are masked in privacy mode.
ListView {
    id: mainItem

    property bool isTransferList: false
    property string currentRemoteAddress: AppCpp.calls && AppCpp.calls.currentCall ? AppCpp.calls.currentCall.core.remoteAddress : ""
    signal transferCallToAnotherRequested(var dest)

    readonly property var setupStates: [TavrelEnums.CallState.IncomingReceived, TavrelEnums.CallState.PushIncomingReceived,
        TavrelEnums.CallState.OutgoingInit, TavrelEnums.CallState.OutgoingProgress, TavrelEnums.CallState.OutgoingRinging,
        TavrelEnums.CallState.OutgoingEarlyMedia, TavrelEnums.CallState.IncomingEarlyMedia]

    objectName: "callListView"
    spacing: Utils.getSizeWithScreenRatio(15)
    clip: true
    implicitHeight: contentHeight
    Accessible.role: Accessible.List
    Accessible.name: Utils.textOr(qsTr("call_list_accessible_name"), "call_list_accessible_name", "Ongoing calls")
    onCountChanged: forceLayout()

    model: CallProxy {
        id: callProxy
        sourceModel: AppCpp.calls
        showCurrentCall: !mainItem.isTransferList
    }
    delegate: RowLayout {
        id: callInformationItem
        required property var modelData
        required property int index
        readonly property var callCore: modelData ? modelData.core : null
        readonly property var remoteNameObj: callCore ? UtilsCpp.getDisplayName(callCore.remoteAddress) : null
        readonly property string callName: !callCore ? ""
            : !SettingsCpp.disableMeetingsFeature && callCore.isConference && callCore.conference ? callCore.conference.core.subject
            : remoteNameObj && remoteNameObj.value ? remoteNameObj.value
            : callCore.remoteName.length > 0 ? callCore.remoteName : callCore.remoteNumber
        // What every text and accessible name of the row shows.
        readonly property string shownName: UtilsCpp.maskPhone(callName, SettingsCpp.privacyMode)
        readonly property bool pausedByUser: callCore && callCore.state === TavrelEnums.CallState.Paused

        objectName: "callListRow" + index
        width: mainItem.width
        height: Utils.getSizeWithScreenRatio(45)
        spacing: Utils.getSizeWithScreenRatio(8)

        Avatar {
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
            _address: callInformationItem.callCore ? callInformationItem.callCore.remoteAddress : ""
            displayNameVal: callInformationItem.callName
            isConference: callInformationItem.callCore ? callInformationItem.callCore.isConference : false
            shadowEnabled: false
            secured: securityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(2)
            Text {
                objectName: "callListName"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                text: callInformationItem.shownName
                color: DefaultStyle.textPrimary
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                font.weight: Typography.b2.weight
                Accessible.name: text
            }
            Text {
                objectName: "callListState"
                Layout.rightMargin: Utils.getSizeWithScreenRatio(2)
                // Calls merged here are a group call; a meeting is joined at its focus.
                readonly property var conferenceCore: callInformationItem.callCore && callInformationItem.callCore.conference
                                                      ? callInformationItem.callCore.conference.core : null
                readonly property string type: conferenceCore && conferenceCore.hostedHere
                                               ? Utils.textOr(qsTr("local_group_call"), "local_group_call", "Group call")
                                               : callInformationItem.callCore && callInformationItem.callCore.isConference
                                                 ? Utils.textOr(qsTr("meeting"), "meeting", "Meeting") : Utils.textOr(qsTr("call"), "call", "Call")
                text: callInformationItem.callCore && (callInformationItem.callCore.state === TavrelEnums.CallState.Paused
                                                       || callInformationItem.callCore.state === TavrelEnums.CallState.PausedByRemote)
                      ? Utils.textOr(qsTr("paused_call_or_meeting"), "paused_call_or_meeting", "%1 paused").arg(type)
                      : Utils.textOr(qsTr("ongoing_call_or_meeting"), "ongoing_call_or_meeting", "%1 in progress").arg(type)
                color: DefaultStyle.textSecondary
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Typography.p1.weight
            }
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "callListTransferButton"
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
            Layout.alignment: Qt.AlignVCenter
            visible: mainItem.isTransferList && callInformationItem.callCore !== null
                     && callInformationItem.callCore.remoteAddress !== mainItem.currentRemoteAddress
                     && mainItem.setupStates.indexOf(callInformationItem.callCore.state) < 0
            icon.source: AppIcons.transferCall
            style: ButtonStyle.noBackground
            padding: 0
            Accessible.name: Utils.textOr(qsTr("transfer_call_name_accessible_name"), "transfer_call_name_accessible_name", "Transfer call %1").arg(callInformationItem.shownName)
            onClicked: mainItem.transferCallToAnotherRequested(callInformationItem.modelData)
        }
        Button {
            id: pauseButton
            objectName: "callListPauseButton"
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
            Layout.alignment: Qt.AlignVCenter
            visible: !mainItem.isTransferList
            enabled: callInformationItem.callCore !== null && callInformationItem.callCore.state !== TavrelEnums.CallState.PausedByRemote
            padding: Utils.getSizeWithScreenRatio(6)
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusSm)
            borderWidth: 1
            color: callInformationItem.pausedByUser ? DefaultStyle.main1_500_main : DefaultStyle.surfaceControl
            hoveredColor: color
            pressedColor: Qt.darker(color, 1.1)
            borderColor: callInformationItem.pausedByUser ? DefaultStyle.main1_500_main : DefaultStyle.borderDefault
            contentImageColor: callInformationItem.pausedByUser ? DefaultStyle.grey_0 : DefaultStyle.textIvory
            hoveredImageColor: contentImageColor
            pressedImageColor: contentImageColor
            icon.source: callInformationItem.pausedByUser ? AppIcons.play : AppIcons.pause
            icon.width: Utils.getSizeWithScreenRatio(18)
            icon.height: Utils.getSizeWithScreenRatio(18)
            Accessible.name: callInformationItem.pausedByUser
                             ? Utils.textOr(qsTr("resume_call_name_accessible_name"), "resume_call_name_accessible_name", "Resume %1 call").arg(callInformationItem.shownName)
                             : Utils.textOr(qsTr("pause_call_name_accessible_name"), "pause_call_name_accessible_name", "Pause %1 call").arg(callInformationItem.shownName)
            KeyNavigation.left: endButton
            KeyNavigation.right: endButton
            onClicked: callInformationItem.callCore.lSetPaused(!callInformationItem.callCore.paused)
        }
        SmallButton {
            id: endButton
            objectName: "callListEndButton"
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(38)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(28)
            Layout.alignment: Qt.AlignVCenter
            style: ButtonStyle.phoneRed
            icon.source: AppIcons.endCall
            icon.width: Utils.getSizeWithScreenRatio(18)
            icon.height: Utils.getSizeWithScreenRatio(18)
            contentImageColor: DefaultStyle.main2_900
            Accessible.name: Utils.textOr(qsTr("end_call_name_accessible_name"), "end_call_name_accessible_name", "End %1 call").arg(callInformationItem.shownName)
            KeyNavigation.left: pauseButton
            KeyNavigation.right: pauseButton
            // The row's call only: in a conference merged here its party leaves, the others stay.
            onClicked: {
                mainWindow.callTerminatedByUser = true
                mainWindow.endOneCall(callInformationItem.modelData)
            }
        }
    }
}
