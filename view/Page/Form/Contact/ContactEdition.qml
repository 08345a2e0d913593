import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Dialogs
import QtQuick.Layouts
import Qt.labs.platform as Platform
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The contact editor of the contacts page: every edit goes into the contact's own core at once
// (marking it unsaved); Save checks the two required facts and asks the core to store itself,
// Close asks before undoing the edits. An editor the page takes away without either (the page
// hidden, the tab left) undoes its contact's edits, so no unsaved value is shown as stored.
MainRightPanel {
    id: root

    property var contact: null
    readonly property var core: contact ? contact.core : null
    property string title: Utils.textOr(qsTr("contact_editor_title"), "contact_editor_title", "Edit contact")
    property string saveButtonText: Utils.textOr(qsTr("save"), "save", "Save")
    // The stored contact that already holds one of the new addresses, after a refused save.
    property string conflictAddress: ""
    readonly property alias givenNameEdit: givenNameEdit
    readonly property alias givenNameItem: givenName
    readonly property Item saveButton: contactLayout.button
    readonly property alias saveDelay: saveDelay
    readonly property alias listErrorText: listErrorText
    readonly property alias flickable: editionFlickable
    readonly property string numberLabel: Utils.textOr(qsTr("number"), "number", "Number")
    readonly property string phoneLabel: Utils.textOr(qsTr("phone"), "phone", "Phone")
    // True once the form ended by Save or Close: the edits then belong to the contact.
    property bool _finished: false
    property bool _saveRequested: false
    property bool _showEndPending: false

    signal closeEdition(string redirectAddress)

    function finish(redirectAddress: string): void {
        if (_finished)
            return
        _finished = true
        closeEdition(redirectAddress)
    }
    function requestSave(): void {
        contactLayout.button.forceActiveFocus()
        saveDelay.restart()
    }
    function checkAndSave(): void {
        if (!core)
            return
        conflictAddress = ""
        if (core.givenName.length === 0 && core.organization.length === 0) {
            givenName.errorMessage = Utils.textOr(qsTr("contact_editor_mandatory_first_name_or_company_not_filled"),
                                                  "contact_editor_mandatory_first_name_or_company_not_filled",
                                                  "Please enter a first name or a company name")
            return
        }
        if (addressesList.count === 0 && phoneNumbersList.count === 0) {
            listErrorText.setText(Utils.textOr(qsTr("contact_editor_mandatory_address_or_number_not_filled"),
                                               "contact_editor_mandatory_address_or_number_not_filled",
                                               "Please enter a number"))
            return
        }
        _saveRequested = true
        core.save()
    }
    function requestClose(): void {
        if (!core || core.isSaved) {
            finish("")
            return
        }
        UtilsCpp.getMainWindow().showConfirmationLambdaPopup("",
            Utils.textOr(qsTr("contact_editor_dialog_cancel_change_message"), "contact_editor_dialog_cancel_change_message",
                         "Changes will be discarded. Do you wish to continue?"), "", function (answer) {
                if (answer !== 1)
                    return
                if (root.core)
                    root.core.undo()
                root.finish("")
            })
    }
    // "Show contact" of the conflict line: the editor closes unsaved and the page shows the
    // stored contact instead; nothing is written.
    function showConflictingContact(): void {
        const address = conflictAddress
        if (core && !core.isSaved)
            core.undo()
        finish(address)
    }
    function scrollToEnd(): void {
        editionFlickable.contentY = Math.max(0, editionFlickable.contentHeight - editionFlickable.height)
    }
    function scrollToItem(item: var): void {
        if (item && Utils.isDescendant(item, editionFlickable.contentItem))
            Utils.ensureVisibleY(item, editionFlickable)
    }

    objectName: "contactEdition"
    Component.onDestruction: {
        // Taken off the stack without Save or Close: the contact forgets the edits, as it would
        // after a restart. A save already asked for is left to finish.
        if (!_finished && !_saveRequested && core && core.isStored && !core.isSaved)
            core.undo()
    }

    Connections {
        target: root.core
        ignoreUnknownSignals: true

        function onIsSavedChanged(): void {
            if (root.core && root.core.isSaved && root._saveRequested)
                root.finish(root.core.defaultFullAddress)
        }
        function onSaveFailed(reason: string, address: string): void {
            root._saveRequested = false
            if (reason === "contact_address_taken" && address !== "") {
                root.conflictAddress = address
                Qt.callLater(root.scrollToItem, conflictLine)
                return
            }
            listErrorText.setText(Utils.textOr(qsTr("contact_editor_save_failed"), "contact_editor_save_failed",
                                               "The contact could not be saved"))
        }
    }
    Connections {
        target: typeof FocusNavigator !== "undefined" ? FocusNavigator : null
        ignoreUnknownSignals: true

        function onFocusChanged(item: var, keyboardFocus: bool): void {
            if (keyboardFocus)
                root.scrollToItem(item)
        }
    }
    Timer {
        id: saveDelay

        objectName: "contactEditionSaveDelay"
        interval: 200
        onTriggered: root.checkAndSave()
    }
    FileDialog {
        id: pictureDialog

        objectName: "contactEditionPictureDialog"
        fileMode: FileDialog.OpenFile
        currentFolder: Platform.StandardPaths.standardLocations(Platform.StandardPaths.PicturesLocation)[0] ?? ""
        nameFilters: ["Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)", "All files (*)"]
        onAccepted: {
            const uri = UtilsCpp.createAvatar(selectedFile)
            if (uri !== "" && root.core)
                root.core.pictureUri = uri
        }
    }

    headerContentItem: RowLayout {
        Text {
            objectName: "contactEditionTitle"
            text: root.title
            textFormat: Text.PlainText
            color: DefaultStyle.main2_900
            font.pixelSize: Utils.getSizeWithScreenRatio(20)
            font.weight: Typography.h4.weight
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Layout.fillWidth: true
        }
        Button {
            objectName: "contactEditionCloseButton"
            style: ButtonStyle.noBackground
            icon.source: AppIcons.closeX
            icon.width: Utils.getSizeWithScreenRatio(24)
            icon.height: Utils.getSizeWithScreenRatio(24)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
            Accessible.name: Utils.textOr(qsTr("close_accessible_name"), "close_accessible_name", "Close %1").arg(root.title)
            onClicked: root.requestClose()
        }
    }

    content: ContactLayout {
        id: contactLayout

        anchors.fill: parent
        contact: root.contact
        bannerContent: RowLayout {
            spacing: Utils.getSizeWithScreenRatio(16)

            IconLabelButton {
                id: addImageButton

                objectName: "contactEditionAddImage"
                visible: !root.core || root.core.pictureUri.length === 0
                icon.source: AppIcons.camera
                text: Utils.textOr(qsTr("contact_editor_add_image_label"), "contact_editor_add_image_label", "Add an image")
                Accessible.name: text
                KeyNavigation.down: givenNameEdit
                onClicked: pictureDialog.open()
            }
            IconLabelButton {
                id: editImageButton

                objectName: "contactEditionEditImage"
                visible: root.core !== null && root.core.pictureUri.length > 0
                icon.source: AppIcons.pencil
                text: Utils.textOr(qsTr("contact_details_edit"), "contact_details_edit", "Edit")
                Accessible.name: Utils.textOr(qsTr("edit_contact_image_accessible_name"), "edit_contact_image_accessible_name",
                                              "Edit contact image")
                KeyNavigation.right: deleteImageButton
                KeyNavigation.down: givenNameEdit
                onClicked: pictureDialog.open()
            }
            IconLabelButton {
                id: deleteImageButton

                objectName: "contactEditionDeleteImage"
                visible: root.core !== null && root.core.pictureUri.length > 0
                icon.source: AppIcons.trashCan
                text: Utils.textOr(qsTr("contact_details_delete"), "contact_details_delete", "Delete")
                Accessible.name: Utils.textOr(qsTr("delete_contact_image_accessible_name"),
                                              "delete_contact_image_accessible_name", "Delete contact image")
                KeyNavigation.left: editImageButton
                KeyNavigation.down: givenNameEdit
                onClicked: {
                    if (root.core)
                        root.core.pictureUri = ""
                }
            }
        }
        button.objectName: "contactEditionSaveButton"
        button.text: root.saveButtonText
        button.focusPolicy: Qt.StrongFocus
        buttonUpTarget: newPhoneEdit
        button.onClicked: root.requestSave()
        content: Flickable {
            id: editionFlickable

            objectName: "contactEditionFlickable"
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: formColumn.implicitHeight
            onContentHeightChanged: {
                if (root._showEndPending) {
                    root._showEndPending = false
                    root.scrollToEnd()
                }
            }
            boundsBehavior: Flickable.StopAtBounds
            Control.ScrollBar.vertical: ScrollBar {
                policy: editionFlickable.contentHeight > editionFlickable.height ? Control.ScrollBar.AlwaysOn
                                                                                  : Control.ScrollBar.AlwaysOff
            }

            MouseArea {
                // A click on an empty part of the form commits the field being edited.
                width: editionFlickable.contentWidth
                height: Math.max(editionFlickable.height, editionFlickable.contentHeight)
                onClicked: editionFlickable.forceActiveFocus()
            }
            ColumnLayout {
                id: formColumn

                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(editionFlickable.width - Utils.getSizeWithScreenRatio(20), Utils.getSizeWithScreenRatio(421))
                spacing: Utils.getSizeWithScreenRatio(20)

                FormItemLayout {
                    id: givenName

                    objectName: "contactEditionGivenNameItem"
                    label: Utils.textOr(qsTr("contact_editor_first_name"), "contact_editor_first_name", "First name")
                    enableErrorText: true
                    Layout.fillWidth: true
                    contentItem: TextField {
                        id: givenNameEdit

                        objectName: "contactEditionGivenName"
                        width: parent ? parent.width : 0
                        privacySensitive: true
                        initialText: root.core ? root.core.givenName : ""
                        accessibleName: givenName.label
                        isError: givenName.errorTextVisible && !activeFocus
                        KeyNavigation.up: editImageButton.visible ? editImageButton : addImageButton
                        KeyNavigation.down: familyNameEdit
                        onTextEdited: if (root.core) root.core.givenName = text
                    }
                }
                FormItemLayout {
                    label: Utils.textOr(qsTr("contact_editor_last_name"), "contact_editor_last_name", "Last name")
                    Layout.fillWidth: true
                    contentItem: TextField {
                        id: familyNameEdit

                        objectName: "contactEditionFamilyName"
                        width: parent ? parent.width : 0
                        privacySensitive: true
                        initialText: root.core ? root.core.familyName : ""
                        accessibleName: Utils.textOr(qsTr("contact_editor_last_name"), "contact_editor_last_name", "Last name")
                        KeyNavigation.up: givenNameEdit
                        KeyNavigation.down: companyEdit
                        onTextEdited: if (root.core) root.core.familyName = text
                    }
                }
                FormItemLayout {
                    label: Utils.textOr(qsTr("contact_editor_company"), "contact_editor_company", "Company")
                    Layout.fillWidth: true
                    contentItem: TextField {
                        id: companyEdit

                        objectName: "contactEditionCompany"
                        width: parent ? parent.width : 0
                        initialText: root.core ? root.core.organization : ""
                        accessibleName: Utils.textOr(qsTr("contact_editor_company"), "contact_editor_company", "Company")
                        KeyNavigation.up: familyNameEdit
                        KeyNavigation.down: jobEdit
                        onTextEdited: if (root.core) root.core.organization = text
                    }
                }
                FormItemLayout {
                    label: Utils.textOr(qsTr("contact_editor_job_title"), "contact_editor_job_title", "Job")
                    Layout.fillWidth: true
                    contentItem: TextField {
                        id: jobEdit

                        objectName: "contactEditionJob"
                        width: parent ? parent.width : 0
                        initialText: root.core ? root.core.job : ""
                        accessibleName: Utils.textOr(qsTr("contact_editor_job_title"), "contact_editor_job_title", "Job")
                        KeyNavigation.up: companyEdit
                        Keys.onDownPressed: event => {
                            const first = addressesRepeater.count > 0 ? addressesRepeater.itemAt(0) : null
                            if (first)
                                first.field.forceActiveFocus(Qt.TabFocusReason)
                            else
                                newAddressEdit.forceActiveFocus(Qt.TabFocusReason)
                            event.accepted = true
                        }
                        onTextEdited: if (root.core) root.core.job = text
                    }
                }
                Repeater {
                    id: addressesRepeater

                    model: VariantList {
                        id: addressesList

                        model: root.core ? root.core.addresses : []
                    }
                    delegate: EditableEntryRow {
                        required property var modelData
                        required property int index

                        objectName: "contactEditionAddressRow"
                        label: modelData.label ?? ""
                        entryText: UtilsCpp.getDialNumber(modelData.address ?? "")
                        fieldAccessibleName: Utils.textOr(qsTr("number_accessible_name"), "number_accessible_name", "Number %1")
                                             .arg(index + 1)
                        removeAccessibleName: Utils.textOr(qsTr("remove_number_accessible_name"), "remove_number_accessible_name",
                                                           "Remove number %1").arg(UtilsCpp.maskPhone(field.text, SettingsCpp.privacyMode))
                        Layout.fillWidth: true
                        onCommitted: text => { if (root.core) root.core.setAddressAt(index, root.numberLabel, text) }
                        onRemoveRequested: if (root.core) root.core.removeAddress(index)
                        onUpRequested: {
                            const previous = index > 0 ? addressesRepeater.itemAt(index - 1) : null
                            if (previous)
                                previous.field.forceActiveFocus(Qt.BacktabFocusReason)
                            else
                                jobEdit.forceActiveFocus(Qt.BacktabFocusReason)
                        }
                        onDownRequested: {
                            const next = addressesRepeater.itemAt(index + 1)
                            if (next)
                                next.field.forceActiveFocus(Qt.TabFocusReason)
                            else
                                newAddressEdit.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
                FormItemLayout {
                    id: newAddressItem

                    // Named as what it does, apart from the numbers above it.
                    label: Utils.textOr(qsTr("new_number_accessible_name"), "new_number_accessible_name", "New number")
                    Layout.fillWidth: true
                    onYChanged: {
                        if (newAddressEdit.scrollOnMove) {
                            newAddressEdit.scrollOnMove = false
                            root.scrollToItem(newAddressItem)
                        }
                    }
                    contentItem: TextField {
                        id: newAddressEdit

                        property bool scrollOnMove: false

                        objectName: "contactEditionNewAddress"
                        width: parent ? parent.width : 0
                        privacySensitive: true
                        accessibleName: newAddressItem.label
                        Keys.onUpPressed: event => {
                            const last = addressesRepeater.count > 0 ? addressesRepeater.itemAt(addressesRepeater.count - 1) : null
                            if (last)
                                last.field.forceActiveFocus(Qt.BacktabFocusReason)
                            else
                                jobEdit.forceActiveFocus(Qt.BacktabFocusReason)
                            event.accepted = true
                        }
                        Keys.onDownPressed: event => {
                            const first = phonesRepeater.count > 0 ? phonesRepeater.itemAt(0) : null
                            if (first)
                                first.field.forceActiveFocus(Qt.TabFocusReason)
                            else
                                newPhoneEdit.forceActiveFocus(Qt.TabFocusReason)
                            event.accepted = true
                        }
                        onEditingFinished: {
                            const typed = text
                            clear()
                            if (typed.length === 0 || !root.core)
                                return
                            scrollOnMove = true
                            root.core.appendAddress(typed)
                        }
                    }
                }
                Repeater {
                    id: phonesRepeater

                    model: VariantList {
                        id: phoneNumbersList

                        model: root.core ? root.core.phoneNumbers : []
                    }
                    delegate: EditableEntryRow {
                        required property var modelData
                        required property int index

                        objectName: "contactEditionPhoneRow"
                        label: modelData.label ?? ""
                        entryText: modelData.address ?? ""
                        fieldAccessibleName: Utils.textOr(qsTr("phone_number_number_accessible_name"),
                                                          "phone_number_number_accessible_name", "Phone number number %1").arg(index + 1)
                        removeAccessibleName: Utils.textOr(qsTr("remove_phone_number_accessible_name"),
                                                           "remove_phone_number_accessible_name", "Remove phone number %1")
                                              .arg(UtilsCpp.maskPhone(field.text, SettingsCpp.privacyMode))
                        Layout.fillWidth: true
                        onCommitted: text => { if (root.core) root.core.setPhoneNumberAt(index, root.phoneLabel, text) }
                        onRemoveRequested: if (root.core) root.core.removePhoneNumber(index)
                        onUpRequested: {
                            const previous = index > 0 ? phonesRepeater.itemAt(index - 1) : null
                            if (previous)
                                previous.field.forceActiveFocus(Qt.BacktabFocusReason)
                            else
                                newAddressEdit.forceActiveFocus(Qt.BacktabFocusReason)
                        }
                        onDownRequested: {
                            const next = phonesRepeater.itemAt(index + 1)
                            if (next)
                                next.field.forceActiveFocus(Qt.TabFocusReason)
                            else
                                newPhoneEdit.forceActiveFocus(Qt.TabFocusReason)
                        }
                    }
                }
                FormItemLayout {
                    id: newPhoneItem

                    label: Utils.textOr(qsTr("new_phone_number_accessible_name"), "new_phone_number_accessible_name",
                                        "New phone number")
                    Layout.fillWidth: true
                    onYChanged: {
                        if (newPhoneEdit.scrollOnMove) {
                            newPhoneEdit.scrollOnMove = false
                            root.scrollToItem(newPhoneItem)
                        }
                    }
                    contentItem: TextField {
                        id: newPhoneEdit

                        property bool scrollOnMove: false

                        objectName: "contactEditionNewPhone"
                        width: parent ? parent.width : 0
                        privacySensitive: true
                        accessibleName: newPhoneItem.label
                        Keys.onUpPressed: event => {
                            const last = phonesRepeater.count > 0 ? phonesRepeater.itemAt(phonesRepeater.count - 1) : null
                            if (last)
                                last.field.forceActiveFocus(Qt.BacktabFocusReason)
                            else
                                newAddressEdit.forceActiveFocus(Qt.BacktabFocusReason)
                            event.accepted = true
                        }
                        Keys.onDownPressed: event => {
                            if (root.saveButton.enabled && root.saveButton.visible)
                                root.saveButton.forceActiveFocus(Qt.TabFocusReason)
                            else
                                givenNameEdit.forceActiveFocus(Qt.TabFocusReason)
                            event.accepted = true
                        }
                        onEditingFinished: {
                            const typed = text
                            clear()
                            if (typed.length === 0 || !root.core)
                                return
                            scrollOnMove = true
                            root.core.appendPhoneNumber(root.phoneLabel, typed)
                        }
                    }
                }
                TemporaryText {
                    id: listErrorText

                    objectName: "contactEditionListError"
                    visible: isVisible
                    color: DefaultStyle.danger_500_main
                    font.pixelSize: Typography.p2.pixelSize
                    font.weight: Typography.p2.weight
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                    // The line sits at the form's end: the form shows its end, now and once the
                    // line has made the form taller.
                    onIsVisibleChanged: function () {
                        if (!listErrorText.isVisible)
                            return
                        root._showEndPending = true
                        Qt.callLater(root.scrollToEnd)
                    }
                }
                // A stored contact already holds one of the new addresses: nothing is written,
                // and the user may go to that contact instead.
                RowLayout {
                    id: conflictLine

                    objectName: "contactEditionConflict"
                    visible: root.conflictAddress !== ""
                    spacing: Utils.getSizeWithScreenRatio(10)
                    Layout.fillWidth: true

                    Text {
                        readonly property var nameObj: root.conflictAddress !== "" ? UtilsCpp.getDisplayName(root.conflictAddress) : null

                        objectName: "contactEditionConflictText"
                        text: Utils.textOr(qsTr("contact_editor_address_taken"), "contact_editor_address_taken",
                                           "%1 is already saved in another contact.")
                              .arg(UtilsCpp.maskPhone(UtilsCpp.getDialNumber(root.conflictAddress) || root.conflictAddress,
                                                      SettingsCpp.privacyMode))
                        textFormat: Text.PlainText
                        color: DefaultStyle.danger_500_main
                        wrapMode: Text.WordWrap
                        font.pixelSize: Typography.p2.pixelSize
                        font.weight: Typography.p2.weight
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                        Layout.fillWidth: true
                    }
                    SmallButton {
                        objectName: "contactEditionShowConflict"
                        style: ButtonStyle.tertiary
                        text: Utils.textOr(qsTr("contact_editor_show_contact"), "contact_editor_show_contact", "Show contact")
                        Accessible.name: text
                        onClicked: root.showConflictingContact()
                    }
                }
                Item {
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(10)
                }
            }
        }
    }

    // One SIP-number or phone row: the field commits a non-empty text when editing ends; the
    // cross removes the entry.
    component EditableEntryRow: FocusScope {
        id: row

        property string label: ""
        property string entryText: ""
        property string fieldAccessibleName: ""
        property string removeAccessibleName: ""
        readonly property alias field: rowField

        signal committed(string text)
        signal removeRequested()
        signal upRequested()
        signal downRequested()

        implicitHeight: rowLayout.implicitHeight

        FormItemLayout {
            id: rowLayout

            anchors.left: parent.left
            anchors.right: parent.right
            label: row.label
            contentItem: RowLayout {
                width: parent ? parent.width : 0
                spacing: Utils.getSizeWithScreenRatio(8)

                TextField {
                    id: rowField

                    privacySensitive: true
                    initialText: row.entryText
                    accessibleName: row.fieldAccessibleName
                    Layout.fillWidth: true
                    // Right moves the cursor through the text, and from its end on to the row's
                    // remove button.
                    Keys.onRightPressed: event => {
                        event.accepted = cursorPosition === length && selectedText.length === 0
                        if (event.accepted)
                            removeButton.forceActiveFocus(Qt.TabFocusReason)
                    }
                    Keys.onUpPressed: event => { row.upRequested(); event.accepted = true }
                    Keys.onDownPressed: event => { row.downRequested(); event.accepted = true }
                    onEditingFinished: if (text.length > 0 && text !== row.entryText) row.committed(text)
                }
                Button {
                    id: removeButton

                    objectName: "contactEditionRemoveEntry"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.closeX
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                    Accessible.name: row.removeAccessibleName
                    KeyNavigation.left: rowField
                    Keys.onUpPressed: event => { row.upRequested(); event.accepted = true }
                    Keys.onDownPressed: event => { row.downRequested(); event.accepted = true }
                    onClicked: row.removeRequested()
                }
            }
        }
    }
}
