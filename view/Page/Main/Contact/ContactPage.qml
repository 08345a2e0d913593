import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The Contacts tab: the contact list on the left; on the right, one at a time, the selected
// contact's details, the editor or the contact's shared files. The stack's items are told apart
// by their objectName. Every dial goes through the window's guarded dispatch; a deletion is
// announced only when the contact reports its removal.
AbstractMainPage {
    id: root

    // Written only from the list's highlighted contact.
    property var selectedContact: null
    // A pending request to select the contact at this address; emptied once the list selected it.
    property string initialFriendToDisplay: ""
    readonly property bool leftPanelEnabled: !editorShown
    readonly property var currentStackItem: rightPanelStackView.currentItem
    readonly property bool editorShown: currentStackItem !== null && currentStackItem.objectName === "contactEdition"
    readonly property alias contactList: contactList
    readonly property alias searchBar: searchBar
    readonly property alias createContactButton: createContactButton
    readonly property alias verifyDevicePopup: verifyDevicePopup
    readonly property alias trustInfoDialog: trustInfoDialog
    // How long a deletion may take before the user is told it failed.
    property int deletionTimeout: 5000

    function mainWindow(): var {
        return UtilsCpp.getMainWindow()
    }
    function tr(id: string, english: string): string {
        return Utils.textOr(qsTr(id), id, english)
    }

    // The entry point of keyboard focus into the page.
    function forceActiveFocus(reason: var): void {
        createContactButton.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
    }
    function goToContactDetails(focusEditButton: var): void {
        if (!selectedContact) {
            rightPanelStackView.clear()
            return
        }
        const first = rightPanelStackView.depth > 0 ? rightPanelStackView.get(0, Control.StackView.ForceLoad) : null
        if (first && first.objectName === "contactDetail") {
            rightPanelStackView.pop(first, Control.StackView.Immediate)
        } else if (rightPanelStackView.depth > 0) {
            rightPanelStackView.replace(first, contactDetail, {}, Control.StackView.Immediate)
            rightPanelStackView.pop(rightPanelStackView.get(0), Control.StackView.Immediate)
        } else {
            rightPanelStackView.push(contactDetail, {}, Control.StackView.Immediate)
        }
        if (focusEditButton === true) {
            const details = rightPanelStackView.get(0)
            if (details && details.objectName === "contactDetail")
                details.focusEditButton()
        }
    }
    function createContact(name: string, address: string): void {
        const friendGui = Qt.createQmlObject("import Tavrel; FriendGui {}", root)
        // A call history entry of an unknown number is named by its number: no name then.
        const personName = UtilsCpp.isPersonName(name) ? name : ""
        friendGui.core.givenName = UtilsCpp.getGivenNameFromFullName(personName)
        friendGui.core.familyName = UtilsCpp.getFamilyNameFromFullName(personName)
        friendGui.core.appendAddress(address)
        if (editorShown) {
            friendGui.destroy()
            return
        }
        rightPanelStackView.push(contactEdition, {
            "contact": friendGui,
            "title": tr("contact_new_title", "New contact"),
            "saveButtonText": tr("create", "Create")
        }, Control.StackView.Immediate)
    }
    function editContact(friendGui: var): void {
        rightPanelStackView.push(contactEdition, {
            "contact": friendGui,
            "title": tr("contact_edit_title", "Edit contact"),
            "saveButtonText": tr("save", "Save")
        }, Control.StackView.Immediate)
    }
    function deleteContact(contact: var): void {
        if (!contact || !contact.core)
            return
        mainWindow().showConfirmationLambdaPopup(
            tr("contact_dialog_delete_title", "Delete %1?").arg(UtilsCpp.maskPhone(contact.core.fullName, SettingsCpp.privacyMode)),
            tr("contact_dialog_delete_message", "This contact will be permanently deleted."), "", function (answer) {
                if (answer !== 1)
                    return
                deletionWatcher.createObject(root, { "core": contact.core, "name": contact.core.fullName })
                contact.core.remove()
                contactList.resetSelections()
            })
    }
    // Dials of the details panel: an address or number row, and a device check (ZRTP).
    function dialAddress(address: string): void {
        mainWindow().dialThroughGate(address, {}, false)
    }
    function verifyDevice(address: string): void {
        mainWindow().dialThroughGate(address, { "mediaEncryption": TavrelEnums.MediaEncryption.Zrtp }, false)
    }
    function selectPendingContact(): void {
        if (initialFriendToDisplay === "")
            return
        const index = contactList.selectContact(initialFriendToDisplay)
        if (index !== -1)
            initialFriendToDisplay = ""
        else
            console.warn("Abstract not selected yet: ", initialFriendToDisplay)
    }

    objectName: "contactPage"
    noItemButtonText: tr("contacts_add", "Add a contact")
    emptyListText: tr("contacts_list_empty", "No contact at the moment")
    newItemIconSource: AppIcons.plusCircle
    showDefaultItem: rightPanelStackView.depth === 0 && !contactList.haveContacts && searchBar.text.length === 0

    onNoItemButtonPressed: createContact("", "")
    onSelectedContactChanged: {
        if (editorShown)
            return
        console.log("selected contact changed, go to contact details")
        goToContactDetails()
    }
    onInitialFriendToDisplayChanged: selectPendingContact()
    onVisibleChanged: {
        if (!visible) {
            rightPanelStackView.clear()
            contactList.resetSelections()
        }
    }

    // One deletion in flight: the toast comes with the contact's removal, an error after the
    // time-out when no removal came.
    Component {
        id: deletionWatcher

        QtObject {
            id: watcher

            property var core: null
            property string name: ""
            property bool done: false

            function conclude(removed: bool): void {
                if (done)
                    return
                done = true
                const masked = UtilsCpp.maskPhone(name, SettingsCpp.privacyMode)
                if (removed)
                    UtilsCpp.showInformationPopup(root.tr("contact_deleted_toast", "Contact deleted"),
                                                  root.tr("contact_deleted_message", "%1 has been deleted").arg(masked), true)
                else
                    UtilsCpp.showInformationPopup(root.tr("information_popup_error_title", "Error"),
                                                  root.tr("contact_delete_failed_message", "%1 could not be deleted").arg(masked),
                                                  false)
                Qt.callLater(watcher.destroy)
            }

            property Connections removal: Connections {
                target: watcher.core
                ignoreUnknownSignals: true

                function onRemoved(): void {
                    watcher.conclude(true)
                }
            }
            property Timer timeout: Timer {
                interval: root.deletionTimeout
                running: true
                onTriggered: watcher.conclude(false)
            }
        }
    }

    leftPanelContent: FocusScope {
        id: leftPanel

        objectName: "contactLeftPanel"
        Layout.fillWidth: true
        Layout.fillHeight: true

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: Utils.getSizeWithScreenRatio(45)
            anchors.rightMargin: Utils.getSizeWithScreenRatio(39)
            spacing: Utils.getSizeWithScreenRatio(16)

            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(8)
                Layout.fillWidth: true

                Text {
                    objectName: "contactPageTitle"
                    text: root.tr("bottom_navigation_contacts_label", "Contacts")
                    color: DefaultStyle.main2_900
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: Typography.h2.pixelSize
                    font.weight: Typography.h2.weight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    Layout.fillWidth: true
                }
                Button {
                    id: createContactButton

                    objectName: "createContactButton"
                    focus: true
                    visible: !root.editorShown
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.plusCircle
                    icon.width: Utils.getSizeWithScreenRatio(28)
                    icon.height: Utils.getSizeWithScreenRatio(28)
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(36)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(36)
                    Accessible.name: root.tr("create_contact_accessible_name", "Create new contact")
                    KeyNavigation.down: searchBar
                    onClicked: root.createContact("", "")
                }
            }
            ColumnLayout {
                objectName: "contactLeftColumn"
                enabled: root.leftPanelEnabled
                spacing: 0
                Layout.fillWidth: true
                Layout.fillHeight: true

                SearchBar {
                    id: searchBar

                    objectName: "searchBar"
                    visible: contactList.haveContacts || text.length > 0
                    placeholderText: root.tr("search_bar_look_for_contact_text", "Find contact")
                    Layout.fillWidth: true
                    KeyNavigation.up: createContactButton
                    KeyNavigation.down: contactList
                }
                Text {
                    objectName: "contactListEmptyText"
                    visible: !contactList.loading && !contactList.haveContacts
                    text: searchBar.text.length > 0 ? root.tr("list_filter_no_result_found", "No result…")
                                                    : root.tr("contact_list_empty", "No contact at the moment")
                    color: DefaultStyle.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: Typography.h4.pixelSize
                    font.weight: Typography.h4.weight
                    Layout.fillWidth: true
                    Layout.topMargin: Utils.getSizeWithScreenRatio(96)
                }
                AllContactListView {
                    id: contactList

                    objectName: "contactList"
                    // The contact pane beside the list keeps its contact through a search.
                    keepsSelectionThroughSearch: true
                    searchBarText: searchBar.text
                    showActions: true
                    hideSuggestions: true
                    sourceFlags: TavrelEnums.MagicSearchSource.Friends | TavrelEnums.MagicSearchSource.FavoriteFriends
                                 | TavrelEnums.MagicSearchSource.LdapServers | TavrelEnums.MagicSearchSource.RemoteCardDAV
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: Utils.getSizeWithScreenRatio(16)
                    onHighlightedContactChanged: root.selectedContact = highlightedContact
                    onContactDeletionRequested: contact => root.deleteContact(contact)
                    onLoadingChanged: {
                        if (!loading && root.initialFriendToDisplay !== "")
                            Qt.callLater(root.selectPendingContact)
                    }
                }
            }
        }
    }

    Component {
        id: contactDetail

        ContactDetail {
            page: root
        }
    }
    Component {
        id: contactEdition

        ContactEdition {
            onCloseEdition: redirectAddress => {
                root.goToContactDetails(true)
                if (redirectAddress !== "")
                    root.initialFriendToDisplay = redirectAddress
            }
        }
    }
    Component {
        id: contactSharedFiles

        ContactSharedFiles {
            contact: root.selectedContact
            onClose: rightPanelStackView.pop()
        }
    }
    // Opened by the details panel's Media and Documents entries.
    function showSharedFiles(filter: int): void {
        rightPanelStackView.push(contactSharedFiles, { "filter": filter }, Control.StackView.Immediate)
    }

    Dialog {
        id: verifyDevicePopup

        property string deviceName: ""
        property string deviceAddress: ""

        objectName: "verifyDevicePopup"
        parent: root
        modal: true
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(637)
        closePolicy: Control.Popup.CloseOnEscape
        title: root.tr("contact_dialog_devices_trust_popup_title", "Increase trust level")
        text: root.tr("contact_dialog_devices_trust_popup_message",
                      "To increase trust level you must call your contact's devices and validate a code.\nYou are about to call \"%1\" do you want to continue?")
              .arg(deviceName)
        onAboutToHide: neverDisplayAgainCheckbox.checked = false
        buttons: RowLayout {
            Layout.preferredWidth: verifyDevicePopup.availableWidth
            spacing: Utils.getSizeWithScreenRatio(10)

            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(7)

                CheckBox {
                    id: neverDisplayAgainCheckbox

                    objectName: "neverDisplayAgainCheckbox"
                    Accessible.name: neverDisplayAgainText.text
                }
                Text {
                    id: neverDisplayAgainText

                    text: root.tr("popup_do_not_show_again", "Do not show again")
                    color: DefaultStyle.main2_900
                    font.pixelSize: Typography.p1.pixelSize
                    MouseArea {
                        anchors.fill: parent
                        onClicked: neverDisplayAgainCheckbox.toggle()
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            BigButton {
                objectName: "verifyDeviceCancelButton"
                style: ButtonStyle.secondary
                text: root.tr("cancel", "Cancel")
                Accessible.name: text
                onClicked: verifyDevicePopup.close()
            }
            BigButton {
                objectName: "verifyDeviceCallButton"
                style: ButtonStyle.main
                text: root.tr("dialog_call", "Call")
                Accessible.name: text
                onClicked: {
                    SettingsCpp.setDisplayDeviceCheckConfirmation(!neverDisplayAgainCheckbox.checked)
                    root.verifyDevice(verifyDevicePopup.deviceAddress)
                    verifyDevicePopup.close()
                }
            }
        }
    }
    Dialog {
        id: trustInfoDialog

        objectName: "trustInfoDialog"
        parent: root
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(637)
        title: root.tr("contact_dialog_devices_trust_help_title", "Trust level")
        text: root.tr("contact_dialog_devices_trust_help_message",
                      "Verify your contact's devices to confirm that your communications will be secure and uncompromised. When all are verified, you will reach the maximum trust level.")
        content: RowLayout {
            spacing: Utils.getSizeWithScreenRatio(50)
            Layout.alignment: Qt.AlignHCenter

            Avatar {
                displayNameVal: "A C"
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
            }
            EffectImage {
                imageSource: AppIcons.arrowRight
                colorizationColor: DefaultStyle.main2_600
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
            }
            Avatar {
                displayNameVal: "A C"
                secured: true
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
            }
        }
        buttons: Button {
            objectName: "trustInfoOkButton"
            style: ButtonStyle.main
            text: root.tr("dialog_ok", "Ok")
            leftPadding: Utils.getSizeWithScreenRatio(30)
            rightPadding: Utils.getSizeWithScreenRatio(30)
            Accessible.name: text
            onClicked: trustInfoDialog.close()
        }
    }
}
