import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The top of the main layout's right column: the update banner's room, then the search bar, the
// banner of the call in progress, the voicemail-drop control (while a campaign allows drops: the drop beside a call it applies to,
// "Messages…" alone between calls) and the account area in one row.
ColumnLayout {
    id: root

    required property var mainLayout
    readonly property alias searchBar: magicSearchBar
    readonly property alias settingsMenuButton: accountArea.settingsMenuButton

    spacing: 0

    // The banner's room, kept from the first frame of a run whose updater can show it, shown or
    // not: the banner comes a while after the start, after a sign-in or a restart, goes and
    // counts down while the agent reaches for the search field, the dial pad or a list row, and
    // none of them may move under the pointer.
    Item {
        objectName: "updateBannerSlot"
        Layout.fillWidth: true
        Layout.preferredHeight: updateBanner.mayShow ? updateBanner.implicitHeight : 0
        Layout.leftMargin: Utils.getSizeWithScreenRatio(32)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
        Layout.bottomMargin: updateBanner.mayShow ? Utils.getSizeWithScreenRatio(8) : 0

        UpdateBanner {
            id: updateBanner

            anchors.fill: parent
        }
    }
    RowLayout {
        objectName: "topRow"
        spacing: Utils.getSizeWithScreenRatio(20)
        Layout.fillWidth: true
        // Taller while the drop control shows a call's drop status under its buttons.
        Layout.preferredHeight: Math.max(Utils.getSizeWithScreenRatio(46), voicemailDrop.visible ? voicemailDrop.implicitHeight : 0)
        Layout.leftMargin: Utils.getSizeWithScreenRatio(32)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(32)

        MainSearchBar {
            id: magicSearchBar

            mainLayout: root.mainLayout
            Layout.fillWidth: true
        }
        // The call in progress, past its ringing; a click brings its call window. In the row:
        // floating over the top of the layout it covered the search field and, at the window's
        // default width, the drop control.
        MediumButton {
            id: currentCallButton

            readonly property var currentCall: AppCpp.calls ? AppCpp.calls.currentCall : null
            readonly property var callCore: currentCall ? currentCall.core : null
            readonly property var conference: callCore ? callCore.conference : null

            objectName: "currentCallButton"
            visible: callCore !== null && callCore.state !== TavrelEnums.CallState.Idle
                     && callCore.state !== TavrelEnums.CallState.IncomingReceived
                     && callCore.state !== TavrelEnums.CallState.PushIncomingReceived
            Layout.maximumWidth: Utils.getSizeWithScreenRatio(320)
            style: ButtonStyle.toast
            text: {
                if (conference && conference.core)
                    return Utils.textOr(qsTr("main_ongoing_meeting_banner"), "main_ongoing_meeting_banner", "Ongoing meeting: %1")
                        .arg(conference.core.subject)
                if (callCore)
                    return Utils.textOr(qsTr("main_ongoing_call_banner"), "main_ongoing_call_banner", "Ongoing call: %1")
                        .arg(UtilsCpp.maskPhone(callCore.remoteName, SettingsCpp.privacyMode))
                return Utils.textOr(qsTr("main_ongoing_call_banner_no_name"), "main_ongoing_call_banner_no_name", "Ongoing call")
            }
            textFormat: Text.PlainText
            Accessible.name: text
            onClicked: UtilsCpp.smartShowWindow(UtilsCpp.getOrCreateCallsWindow(currentCall))
        }
        // In the row rather than over the layout: floating at the top right it covered the
        // options menu and the account list, at the bottom right the pre-dial card's last rows,
        // and a row of its own took every page's last lines.
        VoicemailMessagesDialog {
            id: voicemailDrop

            objectName: "mainVoicemailDrop"
            service: AppCpp.voicemail ?? null
            call: AppCpp.calls ? AppCpp.calls.currentCall : null
            // Messages are made here, between calls; not over the team's wallboard.
            manageOutsideCalls: !(root.mainLayout && root.mainLayout.contextualMenuOpenedComponent
                                  && root.mainLayout.contextualMenuOpenedComponent.objectName === "supervisorPage")
            padding: 3
        }
        AccountArea {
            id: accountArea

            mainLayout: root.mainLayout
        }
    }
}
