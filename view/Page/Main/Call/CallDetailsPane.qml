import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The calls page's details of the selected history entry: the party, a call back through the
// page's dispatch, the favourite star, the options (contact, copy number, delete this party's
// history), the pre-dial card and every call with that party. It binds to the page's selection.
FocusScope {
    id: root

    required property var page
    property var optionsOrigin: null
    property bool menuHadFocus: false
    property bool menuFocusedByKeyboard: false
    readonly property var entry: page.selectedRowHistoryGui
    readonly property var historyCore: entry ? entry.core : null
    readonly property string historyUri: historyCore ? historyCore.remoteAddress : ""
    readonly property var contactObj: !historyCore || historyCore.isNotConnected || historyCore.invalidNumber
                                      ? null : UtilsCpp.findFriendByAddress(historyUri)
    readonly property var contact: contactObj && contactObj.value ? contactObj.value : null
    readonly property bool isLocalFriend: !!contact && !!contact.core && !!contact.core.isAppFriend
    readonly property alias detailListView: detailListView

    function openOptions(origin: var): void {
        optionsOrigin = origin ?? null
        detailOptions.openedWithKeyboard = true
        detailOptions.open()
    }
    // The number to copy: the dialable number of the party's address, never a shown (grouped
    // or masked) form of it.
    function numberToCopy(): string {
        if (!historyCore)
            return ""
        const dialNumber = UtilsCpp.getDialNumber(historyCore.remoteAddress)
        if (dialNumber !== "")
            return dialNumber
        if (historyCore.remoteNumber !== "")
            return historyCore.remoteNumber
        const name = historyCore.displayName
        if (/[0-9]/.test(name) && name.indexOf("@") < 0 && !/sip:/i.test(name))
            return name
        if (historyCore.remoteAddress !== "") {
            const party = UtilsCpp.formatRemoteParty(historyCore.remoteAddress)
            if (party.dialNumber)
                return party.primaryText
        }
        return ""
    }
    function copyNumber(): void {
        const number = numberToCopy()
        if (number !== "" && UtilsCpp.copyToClipboard(number))
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("number_copied_to_clipboard_toast"), "number_copied_to_clipboard_toast",
                                                       "Number copied"),
                                          Utils.textOr(qsTr("number_copied_to_clipboard_message"), "number_copied_to_clipboard_message",
                                                       "The number has been copied to the clipboard"), true)
        else
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                          Utils.textOr(qsTr("number_copy_to_clipboard_error"), "number_copy_to_clipboard_error",
                                                       "Error copying number"), false)
    }

    objectName: "callHistoryDetail"
    Component.onCompleted: page.showPreDialFor(historyUri)
    onHistoryUriChanged: page.showPreDialFor(historyUri)

    Button {
        objectName: "backToDialerButton"
        z: 2
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: Utils.getSizeWithScreenRatio(12)
        anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
        width: Utils.getSizeWithScreenRatio(96)
        height: Utils.getSizeWithScreenRatio(36)
        style: ButtonStyle.secondary
        icon.source: AppIcons.dialer
        icon.width: Utils.getSizeWithScreenRatio(18)
        icon.height: Utils.getSizeWithScreenRatio(18)
        text: "Back"
        textSize: Typography.p2.pixelSize
        onClicked: root.page.resetToDialer()
    }
    IconButton {
        objectName: "callDetailsFavoriteButton"
        z: 2
        visible: !!root.historyCore && root.historyCore.canFavorite
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: Utils.getSizeWithScreenRatio(12)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(16)
        width: Utils.getSizeWithScreenRatio(36)
        height: Utils.getSizeWithScreenRatio(36)
        style: ButtonStyle.noBackground
        icon.source: root.historyCore && root.historyCore.isFavorite ? AppIcons.starFill : AppIcons.star
        contentImageColor: root.historyCore && root.historyCore.isFavorite ? DefaultStyle.warning_500_main : DefaultStyle.textSecondary
        hoveredImageColor: DefaultStyle.warning_700
        Accessible.name: root.historyCore && root.historyCore.isFavorite
                         ? Utils.textOr(qsTr("call_history_remove_from_favorites"), "call_history_remove_from_favorites",
                                        "Remove from favorites")
                         : Utils.textOr(qsTr("call_history_add_to_favorites"), "call_history_add_to_favorites", "Add to favorites")
        onClicked: root.historyCore.lSetFavorite(!root.historyCore.isFavorite)
    }

    CallHistoryLayout {
        id: contactDetail

        objectName: "callDetailsHeader"
        visible: !!root.entry
        anchors.fill: parent
        anchors.topMargin: Utils.getSizeWithScreenRatio(45)
        anchors.bottomMargin: Utils.getSizeWithScreenRatio(45)
        callHistoryGui: root.entry
        contact: root.contact
        specificAddress: root.historyUri
        dialGuard: (address, options) => root.page.dialStored(address, options)
        onConferenceChatDisplayRequested: root.page.showHistoryChat(root.entry)
        buttonContent: PopupButton {
            id: detailOptions

            objectName: "callHistoryOptionsButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            popUpTitle: contactDetail.contactName !== ""
                        ? Utils.textOr(qsTr("call_history_contact_options_accessible_name"), "call_history_contact_options_accessible_name",
                                       "Options for %1")
                          .arg(UtilsCpp.maskPhone(contactDetail.contactName, SettingsCpp.privacyMode))
                        : Utils.textOr(qsTr("call_history_options_accessible_name"), "call_history_options_accessible_name",
                                       "Call history options")
            popup.onAboutToHide: {
                root.menuHadFocus = detailsButtons.activeFocus
                root.menuFocusedByKeyboard = detailOptions.restoreWithKeyboard
                if (root.menuHadFocus && root.optionsOrigin && root.optionsOrigin.visible)
                    detailOptions.restoreFocusOnClose = false
            }
            popup.onClosed: {
                const origin = root.optionsOrigin
                root.optionsOrigin = null
                if (!root.menuHadFocus)
                    return
                root.menuHadFocus = false
                const reason = root.menuFocusedByKeyboard ? Qt.TabFocusReason : Qt.MouseFocusReason
                if (origin && origin.visible)
                    origin.forceActiveFocus(reason)
            }
            popup.contentItem: FocusScope {
                implicitWidth: detailsButtons.implicitWidth
                implicitHeight: detailsButtons.implicitHeight

                ColumnLayout {
                    id: detailsButtons

                    anchors.fill: parent
                    spacing: 0
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Left || event.key === Qt.Key_Escape) {
                            detailOptions.close()
                            event.accepted = true
                        }
                    }

                    IconLabelButton {
                        id: addContactButton

                        objectName: "addContactButton"
                        Layout.fillWidth: true
                        icon.width: Utils.getSizeWithScreenRatio(32)
                        icon.height: Utils.getSizeWithScreenRatio(32)
                        text: root.isLocalFriend
                              ? Utils.textOr(qsTr("menu_see_existing_contact"), "menu_see_existing_contact", "Show contact")
                              : Utils.textOr(qsTr("menu_add_address_to_contacts"), "menu_add_address_to_contacts", "Add to contacts")
                        icon.source: root.isLocalFriend ? AppIcons.adressBook : AppIcons.plusCircle
                        KeyNavigation.up: deleteHistoryButton
                        KeyNavigation.down: copySIPAddressButton
                        onClicked: {
                            detailOptions.close()
                            if (root.isLocalFriend && typeof mainWindow !== "undefined")
                                mainWindow.displayContactPage(contactDetail.contactAddress)
                            else
                                root.page.createContactRequested(contactDetail.contactName, contactDetail.contactAddress)
                        }
                    }
                    IconLabelButton {
                        id: copySIPAddressButton

                        objectName: "copySIPAddressButton"
                        Layout.fillWidth: true
                        icon.width: Utils.getSizeWithScreenRatio(32)
                        icon.height: Utils.getSizeWithScreenRatio(32)
                        text: Utils.textOr(qsTr("menu_copy_number"), "menu_copy_number", "Copy number")
                        icon.source: AppIcons.copy
                        KeyNavigation.up: addContactButton
                        KeyNavigation.down: deleteHistoryButton
                        onClicked: {
                            detailOptions.close()
                            root.copyNumber()
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(2)
                        color: DefaultStyle.main2_400
                    }
                    IconLabelButton {
                        id: deleteHistoryButton

                        objectName: "deletePartyHistoryButton"
                        Layout.fillWidth: true
                        icon.width: Utils.getSizeWithScreenRatio(32)
                        icon.height: Utils.getSizeWithScreenRatio(32)
                        text: Utils.textOr(qsTr("menu_delete_history"), "menu_delete_history", "Delete history")
                        icon.source: AppIcons.trashCan
                        style: ButtonStyle.hoveredBackgroundRed
                        KeyNavigation.up: copySIPAddressButton
                        KeyNavigation.down: addContactButton
                        onClicked: {
                            detailOptions.close()
                            // The party is the one shown now; a new log that moves the list
                            // meanwhile cannot change whose history goes.
                            root.page.deletePartyAddress = root.historyUri
                            root.page.deleteForUserPopup.open()
                        }
                    }
                }
            }
        }
        detailContent: Item {
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(360)
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignHCenter

            PreDialPanel {
                id: detailPreDialPanel

                objectName: "detailPreDialPanel"
                width: parent.width
                core: root.page.preDialCore
            }
            RoundedPane {
                id: detailControl

                objectName: "detailHistoryPane"
                visible: detailListView.count > 0
                width: parent.width
                y: detailPreDialPanel.visible ? detailPreDialPanel.height + Utils.getSizeWithScreenRatio(12) : 0
                height: Math.min(detailListView.contentHeight, parent.height - y) + topPadding + bottomPadding
                background: Rectangle {
                    color: DefaultStyle.surfaceCard
                    border.width: 1
                    border.color: DefaultStyle.borderDefault
                    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)
                }
                contentItem: CallHistoryListView {
                    id: detailListView

                    objectName: "detailListView"
                    spacing: Utils.getSizeWithScreenRatio(14)
                    busyIndicatorSize: Utils.getSizeWithScreenRatio(40)
                    searchText: root.historyUri
                    autoSelectFirst: false
                    Control.ScrollBar.vertical: Control.ScrollBar {
                        policy: detailListView.contentHeight > detailListView.height ? Control.ScrollBar.AlwaysOn
                                                                                      : Control.ScrollBar.AlwaysOff
                    }
                    delegate: Item {
                        id: detailRow

                        required property var modelData
                        readonly property var rowCore: modelData ? modelData.core : null
                        readonly property bool refused: !!rowCore && [TavrelEnums.CallStatus.Declined,
                                                                      TavrelEnums.CallStatus.DeclinedElsewhere,
                                                                      TavrelEnums.CallStatus.Aborted,
                                                                      TavrelEnums.CallStatus.EarlyAborted].indexOf(rowCore.status) >= 0

                        objectName: "detailHistoryRow"
                        width: detailListView.width
                        // A row with the attempt's outcome under its date is as tall as its lines.
                        height: Math.max(Utils.getSizeWithScreenRatio(56), rowColumn.implicitHeight + Utils.getSizeWithScreenRatio(16))
                        visible: !detailListView.loading && !!rowCore

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: Utils.getSizeWithScreenRatio(20)
                            anchors.rightMargin: Utils.getSizeWithScreenRatio(20)

                            ColumnLayout {
                                id: rowColumn

                                spacing: Utils.getSizeWithScreenRatio(4)

                                RowLayout {
                                    spacing: Utils.getSizeWithScreenRatio(6)

                                    EffectImage {
                                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(16)
                                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(16)
                                        imageSource: detailRow.refused ? AppIcons.arrowElbow
                                                     : detailRow.rowCore && detailRow.rowCore.isOutgoing ? AppIcons.arrowUpRight
                                                                                                         : AppIcons.arrowDownLeft
                                        colorizationColor: detailRow.refused || (detailRow.rowCore && detailRow.rowCore.isMissed)
                                                           ? DefaultStyle.danger_500_main
                                                           : detailRow.rowCore && detailRow.rowCore.isOutgoing ? DefaultStyle.info_500_main
                                                                                                               : DefaultStyle.success_500_main
                                        rotation: detailRow.refused && detailRow.rowCore && detailRow.rowCore.isOutgoing ? 180 : 0
                                    }
                                    Text {
                                        identityText: detailRow.rowCore && detailRow.rowCore.isMissed
                                                      ? Utils.textOr(qsTr("notification_missed_call_title"), "notification_missed_call_title",
                                                                     "Missed call")
                                                      : detailRow.rowCore && detailRow.rowCore.isOutgoing
                                                        ? Utils.textOr(qsTr("call_outgoing"), "call_outgoing", "Outgoing call")
                                                        : Utils.textOr(qsTr("call_audio_incoming"), "call_audio_incoming", "Incoming call")
                                        font.pixelSize: Typography.p1.pixelSize
                                        font.weight: Typography.p1.weight
                                        color: DefaultStyle.textPrimary
                                    }
                                }
                                Text {
                                    identityText: detailRow.rowCore ? UtilsCpp.formatDate(detailRow.rowCore.date) : ""
                                    font.pixelSize: Utils.getSizeWithScreenRatio(12)
                                    font.weight: Font.Normal
                                    color: detailRow.rowCore && detailRow.rowCore.isMissed ? DefaultStyle.danger_500_main
                                                                                           : DefaultStyle.textSecondary
                                }
                                // How an attempt that never connected ended, as the history list says it.
                                Text {
                                    objectName: "detailHistoryOutcome"
                                    visible: text !== ""
                                    identityText: detailRow.rowCore ? detailRow.rowCore.outcomeText : ""
                                    font.pixelSize: Utils.getSizeWithScreenRatio(12)
                                    font.weight: Typography.p2.weight
                                    color: DefaultStyle.danger_500_main
                                }
                                Text {
                                    objectName: "detailHistoryVoicemailDrop"
                                    visible: text !== ""
                                    identityText: detailRow.rowCore ? (detailRow.rowCore.voicemailDropText ?? "") : ""
                                    font.pixelSize: Utils.getSizeWithScreenRatio(12)
                                    font.weight: Typography.p2.weight
                                    color: DefaultStyle.textSecondary
                                }
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            Text {
                                identityText: detailRow.rowCore ? UtilsCpp.formatElapsedTime(detailRow.rowCore.duration, false) : ""
                                font.family: DefaultStyle.monoFont
                                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                                font.weight: Font.Normal
                                color: DefaultStyle.textSecondary
                            }
                        }
                    }
                }
            }
        }
    }
}
