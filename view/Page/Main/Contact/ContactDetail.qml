import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The details of the contacts page's selected contact: who it is, its addresses and numbers,
// company and job, the shared files (chat on), how far its devices are verified, and the
// actions on it. It holds no state beyond its bindings; every dial goes through the page, which
// hands it to the window's guarded dispatch. Outside text is plain text, masked in privacy mode.
FocusScope {
    id: root

    // The contacts page: its selection, its stack and its dialogs.
    property var page: null
    readonly property var contact: page ? page.selectedContact : null
    readonly property var core: contact ? contact.core : null
    readonly property bool privacy: SettingsCpp.privacyMode
    readonly property string contactAddress: core ? core.defaultAddress : ""
    readonly property var computedContactNameObj: contactAddress !== "" ? UtilsCpp.getDisplayName(contactAddress) : null
    readonly property string computedContactName: computedContactNameObj && computedContactNameObj.value
                                                  ? String(computedContactNameObj.value) : ""
    readonly property string contactName: core ? core.fullName : computedContactName
    readonly property bool editable: core !== null && core.isStored && !core.readOnly
    readonly property alias contactLayout: contactLayout
    readonly property Item editButton: contactLayout.button
    readonly property alias scrollView: detailFlickable

    function tr(id: string, english: string): string {
        return Utils.textOr(qsTr(id), id, english)
    }
    function masked(text: string): string {
        return UtilsCpp.maskPhone(text, privacy)
    }
    function focusEditButton(): void {
        contactLayout.button.forceActiveFocus(Qt.TabFocusReason)
    }
    function capitalized(text: string): string {
        return text.replace(/(^|\s)(\S)/g, (match, space, letter) => space + letter.toUpperCase())
    }
    function share(): void {
        if (!core)
            return
        const vcard = core.getVCard()
        const path = UtilsCpp.createVCardFile(core.givenName + core.familyName, vcard)
        if (path === "")
            UtilsCpp.showInformationPopup(tr("information_popup_error_title", "Error"),
                                          tr("contact_details_share_error_mesage", "VCard creation failed"), false)
        else
            UtilsCpp.getMainWindow().showInformationPopup(tr("contact_details_share_success_title", "VCard created"),
                tr("contact_details_share_success_mesage", "VCard has been saved in %1").arg(masked(path)), true)
        UtilsCpp.shareByEmail(tr("contact_details_share_email_title", "Share contact"), vcard, path)
    }
    function verify(name: string, address: string): void {
        if (!page)
            return
        if (SettingsCpp.getDisplayDeviceCheckConfirmation()) {
            page.verifyDevicePopup.deviceName = name
            page.verifyDevicePopup.deviceAddress = address
            page.verifyDevicePopup.open()
        } else {
            page.verifyDevice(address)
        }
    }

    objectName: "contactDetail"
    Keys.onEscapePressed: event => {
        event.accepted = page !== null && page.contactList.focusHighlightedContact(Qt.BacktabFocusReason)
    }

    Connections {
        target: typeof FocusNavigator !== "undefined" ? FocusNavigator : null
        ignoreUnknownSignals: true

        function onFocusChanged(item: var, keyboardFocus: bool): void {
            if (keyboardFocus && item && Utils.isDescendant(item, detailFlickable.contentItem))
                Utils.ensureVisibleY(item, detailFlickable)
        }
    }

    ContactLayout {
        id: contactLayout

        objectName: "contactDetailLayout"
        anchors.fill: parent
        contact: root.contact
        bannerContent: RowLayout {
            spacing: Utils.getSizeWithScreenRatio(24)
            Layout.fillWidth: true

            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(4)
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter

                Text {
                    objectName: "contactDetailName"
                    // Outside text: shown literally, each word capitalised, masked in privacy mode.
                    text: root.capitalized(root.masked(root.contactName))
                    textFormat: Text.PlainText
                    color: DefaultStyle.main2_900
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: Typography.h2.pixelSize
                    font.weight: Typography.h2.weight
                    Accessible.role: Accessible.Heading
                    Accessible.name: root.masked(root.contactName)
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "contactDetailPresence"
                    visible: root.core !== null
                    text: root.core ? root.core.presenceStatus : ""
                    textFormat: Text.PlainText
                    color: root.core ? root.core.presenceColor : DefaultStyle.main2_600
                    font.pixelSize: Typography.p1.pixelSize
                    Layout.fillWidth: true
                }
            }
            ActionsButtons {
                objectName: "contactDetailActions"
                visible: !contactLayout.useVerticalLayout
                Layout.alignment: Qt.AlignVCenter
            }
        }
        secondLineContent: ActionsButtons {
            objectName: "contactDetailActionsSecondLine"
        }
        button.objectName: "contactDetailEditButton"
        button.visible: root.editable
        button.style: ButtonStyle.tertiary
        button.icon.source: AppIcons.pencil
        button.text: root.tr("contact_details_edit", "Edit")
        button.onClicked: root.page.editContact(root.contact)
        content: Flickable {
            id: detailFlickable

            objectName: "contactDetailFlickable"
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: sections.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Control.ScrollBar.vertical: ScrollBar {
                policy: detailFlickable.contentHeight > detailFlickable.height ? Control.ScrollBar.AsNeeded
                                                                                : Control.ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: sections

                width: detailFlickable.width - Utils.getSizeWithScreenRatio(12)
                spacing: Utils.getSizeWithScreenRatio(32)

                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(12)
                    Layout.fillWidth: true

                    ContactDetailLayout {
                        objectName: "contactDetailsSection"
                        label: root.tr("contact_details_numbers_and_addresses_title", "Contact details")
                        Layout.fillWidth: true
                        content: ColumnLayout {
                            spacing: Utils.getSizeWithScreenRatio(9)

                            Repeater {
                                id: addressRepeater

                                model: VariantList {
                                    model: root.core ? UtilsCpp.append(root.core.addresses, root.core.phoneNumbers) : []
                                }
                                delegate: ColumnLayout {
                                    id: addressRow

                                    required property var modelData
                                    required property int index
                                    readonly property string address: modelData.address ?? ""
                                    readonly property string presented: root.masked(Utils.storedAddressText(UtilsCpp.formatRemoteParty(address), address))

                                    objectName: "contactDetailAddressRow"
                                    spacing: Utils.getSizeWithScreenRatio(9)
                                    Layout.fillWidth: true

                                    RowLayout {
                                        Layout.fillWidth: true
                                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(46)

                                        ColumnLayout {
                                            spacing: Utils.getSizeWithScreenRatio(2)
                                            Layout.fillWidth: true

                                            Text {
                                                objectName: "contactDetailAddressLabel"
                                                text: addressRow.modelData.label ?? ""
                                                textFormat: Text.PlainText
                                                color: DefaultStyle.main2_600
                                                elide: Text.ElideRight
                                                font.pixelSize: Typography.p2.pixelSize
                                                font.weight: Typography.p2.weight
                                                Layout.fillWidth: true
                                            }
                                            Text {
                                                objectName: "contactDetailAddressText"
                                                text: addressRow.presented
                                                textFormat: Text.PlainText
                                                color: DefaultStyle.main2_900
                                                elide: Text.ElideRight
                                                font.pixelSize: Typography.p1.pixelSize
                                                font.weight: Typography.p1.weight
                                                Layout.fillWidth: true
                                            }
                                        }
                                        Button {
                                            objectName: "contactDetailCallAddressButton"
                                            style: ButtonStyle.noBackground
                                            icon.source: AppIcons.phone
                                            icon.width: Utils.getSizeWithScreenRatio(24)
                                            icon.height: Utils.getSizeWithScreenRatio(24)
                                            radius: Utils.getSizeWithScreenRatio(40)
                                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(40)
                                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(40)
                                            Accessible.name: root.tr("call_adress_accessible_name", "Call address %1").arg(addressRow.presented)
                                            onClicked: root.page.dialAddress(addressRow.address)
                                        }
                                    }
                                    Rectangle {
                                        visible: addressRow.index < addressRepeater.count - 1
                                        color: DefaultStyle.main2_400
                                        Layout.fillWidth: true
                                        Layout.preferredHeight: 1
                                    }
                                }
                            }
                        }
                    }
                    RoundedPane {
                        objectName: "contactDetailCompanyPane"
                        visible: root.core !== null && (root.core.organization.length > 0 || root.core.job.length > 0)
                        leftPadding: Utils.getSizeWithScreenRatio(20)
                        rightPadding: Utils.getSizeWithScreenRatio(20)
                        topPadding: Utils.getSizeWithScreenRatio(17)
                        bottomPadding: Utils.getSizeWithScreenRatio(17)
                        Layout.fillWidth: true
                        contentItem: ColumnLayout {
                            spacing: Utils.getSizeWithScreenRatio(9)

                            LabelledValue {
                                objectName: "contactDetailCompany"
                                visible: root.core !== null && root.core.organization.length > 0
                                label: root.tr("contact_details_company_name", "Company :")
                                value: root.core ? root.core.organization : ""
                            }
                            LabelledValue {
                                objectName: "contactDetailJob"
                                visible: root.core !== null && root.core.job.length > 0
                                label: root.tr("contact_details_job_title", "Job :")
                                value: root.core ? root.core.job : ""
                            }
                        }
                    }
                }
                ContactDetailLayout {
                    objectName: "contactMediasSection"
                    visible: !SettingsCpp.disableChatFeature
                    label: root.tr("contact_details_medias_and_documents_title", "Medias & documents")
                    Layout.fillWidth: true
                    content: ColumnLayout {
                        spacing: Utils.getSizeWithScreenRatio(9)

                        RowButton {
                            objectName: "contactShowMediasButton"
                            iconSource: AppIcons.shareNetwork
                            text: root.tr("contact_details_medias_subtitle", "Show shared media")
                            onClicked: root.page.showSharedFiles(ChatMessageFileProxy.FilterContentType.Medias)
                        }
                        Rectangle {
                            color: DefaultStyle.main2_400
                            Layout.fillWidth: true
                            Layout.preferredHeight: 1
                        }
                        RowButton {
                            objectName: "contactShowDocumentsButton"
                            iconSource: AppIcons.pdf
                            text: root.tr("contact_details_documents_subtitle", "Show shared documents")
                            onClicked: root.page.showSharedFiles(ChatMessageFileProxy.FilterContentType.Documents)
                        }
                    }
                }
                ContactDetailLayout {
                    objectName: "contactTrustSection"
                    // Devices come only from an engine that carries end-to-end encryption, which
                    // neither of ours does: without any there is nothing to trust or verify.
                    visible: !!root.core && root.core.devices.length > 0
                    label: root.tr("contact_details_trust_title", "Trust")
                    icon: AppIcons.question
                    Layout.fillWidth: true
                    onTitleIconClicked: root.page.trustInfoDialog.open()
                    content: ColumnLayout {
                        spacing: Utils.getSizeWithScreenRatio(13)

                        Text {
                            id: trustCaption

                            text: root.tr("contact_dialog_devices_trust_title", "Trust Level - Verified Devices")
                            color: DefaultStyle.main2_600
                            font.pixelSize: Typography.p2.pixelSize
                            font.weight: Typography.p2.weight
                        }
                        Text {
                            objectName: "contactNoDevice"
                            visible: devicesList.count === 0
                            text: root.tr("contact_details_no_device_found", "No device")
                            color: DefaultStyle.main2_900
                            font.pixelSize: Typography.p1.pixelSize
                        }
                        ProgressBar {
                            objectName: "contactTrustProgress"
                            visible: devicesList.count > 0
                            value: root.core && devicesList.count > 0 ? root.core.verifiedDeviceCount / devicesList.count : 0
                            Accessible.name: trustCaption.text
                            Layout.fillWidth: true
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(28)
                        }
                        ListView {
                            id: devicesList

                            objectName: "contactDevicesList"
                            clip: true
                            interactive: contentHeight > height
                            spacing: Utils.getSizeWithScreenRatio(16)
                            model: root.core ? root.core.devices : []
                            implicitHeight: Math.min(contentHeight, Utils.getSizeWithScreenRatio(200))
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            delegate: RowLayout {
                                id: deviceRow

                                required property var modelData
                                required property int index
                                readonly property string shownName: modelData.name && modelData.name.length > 0
                                                                    ? String(modelData.name)
                                                                    : root.tr("contact_device_without_name", "Unknown device")
                                readonly property bool verified: modelData.securityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified

                                objectName: "contactDeviceRow"
                                width: devicesList.width
                                height: Utils.getSizeWithScreenRatio(30)

                                Text {
                                    objectName: "contactDeviceName"
                                    text: root.masked(deviceRow.shownName)
                                    textFormat: Text.PlainText
                                    color: DefaultStyle.main2_900
                                    elide: Text.ElideRight
                                    font.pixelSize: Typography.p1.pixelSize
                                    Layout.fillWidth: true
                                }
                                EffectImage {
                                    objectName: "contactDeviceTrusted"
                                    visible: deviceRow.verified
                                    imageSource: AppIcons.trusted
                                    colorizationColor: DefaultStyle.info_500_main
                                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(22)
                                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(22)
                                }
                                SmallButton {
                                    objectName: "contactDeviceVerifyButton"
                                    visible: !deviceRow.verified
                                    style: ButtonStyle.tertiary
                                    icon.source: AppIcons.warningCircle
                                    text: root.tr("contact_make_call_check_device_trust", "Verify")
                                    Accessible.name: root.tr("verify_device_accessible_name", "Verify %1 device")
                                                     .arg(root.masked(deviceRow.shownName))
                                    onActiveFocusChanged: if (activeFocus) devicesList.positionViewAtIndex(deviceRow.index, ListView.Contain)
                                    onClicked: root.verify(deviceRow.shownName, String(deviceRow.modelData.address ?? ""))
                                }
                            }
                        }
                    }
                }
                ContactDetailLayout {
                    objectName: "contactActionsSection"
                    label: root.tr("contact_details_actions_title", "Other actions")
                    Layout.fillWidth: true
                    content: ColumnLayout {
                        spacing: Utils.getSizeWithScreenRatio(10)

                        RowButton {
                            objectName: "contactActionEdit"
                            visible: root.editable
                            iconSource: AppIcons.pencil
                            text: root.tr("contact_details_edit", "Edit")
                            onClicked: root.page.editContact(root.contact)
                        }
                        Rectangle {
                            visible: root.editable
                            color: DefaultStyle.main2_400
                            Layout.fillWidth: true
                            Layout.preferredHeight: 1
                        }
                        RowButton {
                            objectName: "contactActionFavourite"
                            visible: root.editable
                            iconSource: root.core && root.core.starred ? AppIcons.starFill : AppIcons.star
                            text: root.core && root.core.starred
                                  ? root.tr("contact_details_remove_from_favourites", "Remove from favorites")
                                  : root.tr("contact_details_add_to_favourites", "Add to favorites")
                            onClicked: if (root.core) root.core.lSetStarred(!root.core.starred)
                        }
                        Rectangle {
                            visible: root.editable
                            color: DefaultStyle.main2_400
                            Layout.fillWidth: true
                            Layout.preferredHeight: 1
                        }
                        RowButton {
                            objectName: "contactActionShare"
                            iconSource: AppIcons.shareNetwork
                            text: root.tr("contact_details_share", "Share")
                            onClicked: root.share()
                        }
                        Rectangle {
                            visible: root.editable
                            color: DefaultStyle.main2_400
                            Layout.fillWidth: true
                            Layout.preferredHeight: 1
                        }
                        RowButton {
                            objectName: "contactActionDelete"
                            visible: root.editable
                            iconSource: AppIcons.trashCan
                            danger: true
                            text: root.tr("contact_details_delete", "Delete contact")
                            onClicked: root.page.deleteContact(root.contact)
                        }
                    }
                }
                Item {
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                }
            }
        }
    }

    // Call, Message and Video call: the window picks the address (a chooser over the page when
    // the contact has several) and dials through its guarded dispatch.
    component ActionsButtons: RowLayout {
        spacing: Utils.getSizeWithScreenRatio(58)

        LabelButton {
            objectName: "contactDetailCallButton"
            label: root.tr("contact_call_action", "Call")
            button.icon.source: AppIcons.phone
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: UtilsCpp.getMainWindow().startCallWithContact(root.contact, false, root.page)
        }
        LabelButton {
            objectName: "contactDetailMessageButton"
            visible: !SettingsCpp.disableChatFeature
            label: root.tr("contact_message_action", "Message")
            button.icon.source: AppIcons.chatTeardropText
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: {
                console.debug("[ContactLayout.qml] Open conversation")
                UtilsCpp.getMainWindow().sendMessageToContact(root.contact, root.page)
            }
        }
        LabelButton {
            objectName: "contactDetailVideoCallButton"
            visible: SettingsCpp.videoEnabled
            label: root.tr("contact_video_call_action", "Video call")
            button.icon.source: AppIcons.videoCamera
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: UtilsCpp.getMainWindow().startCallWithContact(root.contact, true, root.page)
        }
    }

    // A collapsible section: heading, an optional help button, the expand button and its pane.
    component ContactDetailLayout: ColumnLayout {
        id: section

        property string label: ""
        property var icon: undefined
        property alias content: pane.contentItem
        readonly property alias expandButton: expandButton

        signal titleIconClicked()

        spacing: Utils.getSizeWithScreenRatio(12)

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: section.label
                color: DefaultStyle.main2_900
                font.pixelSize: Typography.h4.pixelSize
                font.weight: Typography.h4.weight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Button {
                objectName: "contactDetailTitleIcon"
                visible: section.icon !== undefined
                style: ButtonStyle.noBackground
                icon.source: section.icon ?? ""
                icon.width: Utils.getSizeWithScreenRatio(20)
                icon.height: Utils.getSizeWithScreenRatio(20)
                radius: Utils.getSizeWithScreenRatio(20)
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(28)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(28)
                Accessible.name: root.tr("more_info_accessible_name", "More info %1").arg(section.label)
                onClicked: section.titleIconClicked()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                id: expandButton

                function forcePlainButton(): void {
                    Accessible.checkable = false
                    Accessible.checked = false
                }

                objectName: "contactDetailExpandButton"
                checkable: true
                checked: true
                style: ButtonStyle.noBackground
                icon.source: checked ? AppIcons.upArrow : AppIcons.downArrow
                icon.width: Utils.getSizeWithScreenRatio(24)
                icon.height: Utils.getSizeWithScreenRatio(24)
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                Accessible.role: Accessible.Button
                Accessible.name: (checked ? root.tr("shrink_accessible_name", "Shrink %1")
                                          : root.tr("expand_accessible_name", "Expand %1")).arg(section.label)
                Accessible.onPressAction: {
                    toggle()
                    toggled()
                    clicked()
                }
                Accessible.onCheckableChanged: forcePlainButton()
                Accessible.onCheckedChanged: forcePlainButton()
                Component.onCompleted: forcePlainButton()
                KeyNavigation.down: pane
            }
        }
        RoundedPane {
            id: pane

            objectName: "contactDetailSectionPane"
            visible: expandButton.checked
            leftPadding: Utils.getSizeWithScreenRatio(20)
            rightPadding: Utils.getSizeWithScreenRatio(20)
            topPadding: Utils.getSizeWithScreenRatio(17)
            bottomPadding: Utils.getSizeWithScreenRatio(17)
            Layout.fillWidth: true
        }
    }

    // A full-width row: icon, caption and, when it opens something, the right arrow.
    component RowButton: IconLabelButton {
        property string iconSource: ""
        property bool danger: false

        style: danger ? ButtonStyle.noBackgroundRed : ButtonStyle.noBackground
        icon.source: iconSource
        Accessible.name: text
        Layout.fillWidth: true
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(50)
    }

    component LabelledValue: RowLayout {
        property string label: ""
        property string value: ""

        spacing: Utils.getSizeWithScreenRatio(6)
        Layout.fillWidth: true

        Text {
            text: parent.label
            color: DefaultStyle.main2_600
            font.pixelSize: Typography.p2.pixelSize
            font.weight: Typography.p2.weight
        }
        Text {
            text: parent.value
            textFormat: Text.PlainText
            color: DefaultStyle.main2_900
            elide: Text.ElideRight
            font.pixelSize: Typography.p1.pixelSize
            Layout.fillWidth: true
        }
    }
}
