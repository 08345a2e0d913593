import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The participant picker of meetings, conferences and group conversations: the addresses
// picked so far, a search field and the contact search in multiple-selection mode. It checks,
// limits and commits nothing: its host reads selectedParticipants when the user confirms. The
// contact list keeps the selection; selectedParticipants follows it one event-loop turn later.
FocusScope {
    id: root

    property string placeHolderText: Utils.textOr(qsTr("search_bar_search_contacts_placeholder"), "search_bar_search_contacts_placeholder",
                                                  "Find contacts")
    property var selectedParticipants: []
    readonly property int selectedParticipantsCount: selectedParticipants ? selectedParticipants.length : 0
    property var conferenceInfoGui: null
    property color searchBarColor: DefaultStyle.grey_100
    property color searchBarBorderColor: "transparent"
    property int participantscSrollBarRightMargin: Utils.getSizeWithScreenRatio(8)

    // No host clears the selection this way; kept for the hosts' interface.
    function clearSelectedParticipants(): void {
    }
    function selectedCountText(count: int): string {
        return Utils.textOr(qsTr("add_participant_selected_count", "", count), "add_participant_selected_count",
                            count === 1 ? "%1 selected participant" : "%1 selected participants").arg(count)
    }

    function sameList(a: var, b: var): bool {
        return (a || []).join("\n") === (b || []).join("\n") && (a || []).length === (b || []).length
    }

    // A host's selection reaches the list's check marks at once. A connection, not a handler:
    // the hosts handle this change themselves.
    Connections {
        target: root

        function onSelectedParticipantsChanged(): void {
            if (!root.sameList(contactList.selectedContacts, root.selectedParticipants))
                contactList.selectedContacts = root.selectedParticipants
        }
    }
    onActiveFocusChanged: {
        if (activeFocus && selectedParticipantsCount === 0)
            searchBar.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Utils.getSizeWithScreenRatio(15)

        GridView {
            id: participantList

            objectName: "participantList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, root.height / 3)
            clip: true
            cellWidth: Utils.getSizeWithScreenRatio(68)
            cellHeight: Utils.getSizeWithScreenRatio(80)
            flow: GridView.FlowLeftToRight
            model: root.selectedParticipants
            activeFocusOnTab: root.selectedParticipantsCount > 0
            Control.ScrollBar.vertical: gridScrollBar
            Keys.onUpPressed: event => {
                if (currentIndex <= 0) {
                    const previous = nextItemInFocusChain(false)
                    if (previous)
                        previous.forceActiveFocus(Qt.BacktabFocusReason)
                    event.accepted = true
                } else {
                    event.accepted = false
                }
            }
            header: Item {
                width: participantList.width
                height: countText.visible ? countText.height + Utils.getSizeWithScreenRatio(10) : 0

                Text {
                    id: countText

                    objectName: "selectedCountText"
                    visible: root.selectedParticipantsCount > 0
                    width: parent.width
                    text: root.selectedCountText(root.selectedParticipantsCount)
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    font.pixelSize: Utils.getSizeWithScreenRatio(12)
                    font.weight: Font.Light
                }
            }
            delegate: FocusScope {
                id: cell

                required property var modelData
                required property int index
                readonly property string address: String(modelData)
                readonly property var displayNameObj: UtilsCpp.getDisplayName(address)
                readonly property string displayName: UtilsCpp.maskPhone(displayNameObj && displayNameObj.value ? String(displayNameObj.value) : "",
                                                                          SettingsCpp.privacyMode)

                objectName: "selectedParticipantCell"
                width: participantList.cellWidth
                height: participantList.cellHeight

                ColumnLayout {
                    anchors.fill: parent
                    spacing: Utils.getSizeWithScreenRatio(4)

                    Item {
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(50)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(50)

                        Avatar {
                            anchors.fill: parent
                            _address: cell.address
                            shadowEnabled: false
                            secured: friendSecurityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified
                        }
                        Button {
                            objectName: "removeSelectedParticipantButton"
                            anchors.top: parent.top
                            anchors.right: parent.right
                            width: Utils.getSizeWithScreenRatio(17)
                            height: Utils.getSizeWithScreenRatio(17)
                            padding: 0
                            style: ButtonStyle.whiteSelected
                            shadowEnabled: true
                            icon.source: AppIcons.closeX
                            icon.width: Utils.getSizeWithScreenRatio(12)
                            icon.height: Utils.getSizeWithScreenRatio(12)
                            Accessible.name: Utils.textOr(qsTr("remove_participant_accessible_name"), "remove_participant_accessible_name",
                                                          "Remove participant %1").arg(cell.displayName)
                            onClicked: contactList.removeSelectedContactByAddress(cell.address)
                        }
                    }
                    Item {
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(50)
                        Layout.fillHeight: true
                        clip: true

                        Text {
                            objectName: "selectedParticipantName"
                            width: parent.width
                            text: cell.displayName
                            maximumLineCount: 1
                            wrapMode: Text.WrapAnywhere
                            font.capitalization: Font.Capitalize
                            font.pixelSize: Typography.p3.pixelSize
                            font.weight: Typography.p3.weight
                        }
                    }
                }
            }
            ScrollBar {
                id: gridScrollBar

                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.rightMargin: root.participantscSrollBarRightMargin
                policy: Control.ScrollBar.AsNeeded
                visible: participantList.height < participantList.contentHeight
            }
        }
        SearchBar {
            id: searchBar

            objectName: "participantSearchBar"
            Layout.fillWidth: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(6)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(28)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
            placeholderText: root.placeHolderText
            color: root.searchBarColor
            borderColor: root.searchBarBorderColor
            Keys.onUpPressed: event => {
                if (root.selectedParticipantsCount > 0) {
                    participantList.forceActiveFocus(Qt.BacktabFocusReason)
                } else {
                    const previous = searchBar.nextItemInFocusChain(false)
                    if (previous)
                        previous.forceActiveFocus(Qt.BacktabFocusReason)
                }
                event.accepted = true
            }
            Keys.onDownPressed: event => {
                contactList.forceActiveFocus(Qt.TabFocusReason)
                event.accepted = true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Utils.getSizeWithScreenRatio(15)

            Text {
                objectName: "participantsEmptyText"
                visible: !contactList.loading && contactList.count === 0
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Utils.getSizeWithScreenRatio(137)
                horizontalAlignment: Text.AlignHCenter
                text: searchBar.text !== ""
                      ? Utils.textOr(qsTr("list_filter_no_result_found"), "list_filter_no_result_found", "No result found…")
                      : Utils.textOr(qsTr("contact_list_empty"), "contact_list_empty", "No contact for the moment")
                font.pixelSize: Typography.h4.pixelSize
                font.weight: Typography.h4.weight
            }
            AllContactListView {
                id: contactList

                objectName: "participantContactList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                multiSelectionEnabled: true
                showContactMenu: false
                showMe: false
                confInfoGui: root.conferenceInfoGui
                selectedContacts: root.selectedParticipants
                searchBarText: searchBar.text
                itemsRightMargin: Utils.getSizeWithScreenRatio(28)
                // The hosts see the list's selection one turn later (they may read the old
                // value in the same handler as the change).
                onSelectedContactsChanged: Qt.callLater(() => {
                    if (!root.sameList(root.selectedParticipants, contactList.selectedContacts))
                        root.selectedParticipants = contactList.selectedContacts
                })
            }
        }
    }
}
