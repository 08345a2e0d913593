import QtQuick
import QtQuick.Layouts
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// One contact or suggestion of a contact list: initial, avatar, name and number with the search
// text in bold, and as the host asks call, video-call and message buttons, the favourite star, a
// selection tick and the contact menu. Contact text is escaped before the bold goes in, and
// masked in privacy mode; dials go through the host's guarded dispatch and show its shared latch.
FocusScope {
    id: root

    property var searchResultItem: null
    property bool showInitials: true
    property bool showDefaultAddress: true
    property bool showDisplayName: true
    property bool showActions: false
    property bool showContactMenu: true
    property string highlightText: ""
    property bool displayNameCapitalization: true
    property bool selectionEnabled: true
    property bool multiSelectionEnabled: false
    property var selectedContacts: []
    property bool isSelected: false
    property bool isLastHovered: false
    property bool tabStop: false
    property var previousInitial
    property real itemsRightMargin: 39
    // The guarded dial of the host: {dial(address, options): bool, latch: DialLatch}. Without
    // one the hosting window's dispatch is used; a row never places a call by itself.
    property var dialer: null

    // Read once for the row: each read of a singleton in a binding makes an object for the
    // collector, and the bindings that mask a text run again whenever the row shows another
    // contact.
    readonly property bool privacyMode: SettingsCpp.privacyMode
    readonly property var contactCore: searchResultItem && searchResultItem.core ? searchResultItem.core : null
    property var displayName: contactCore ? contactCore.presentationName : ""
    // Masked only in privacy mode: out of it the mask gives the text back, and each call into
    // C++ from these bindings is made again for every contact the row shows.
    readonly property string maskedName: root.privacyMode ? UtilsCpp.maskPhone(String(displayName ?? ""), true)
                                                          : String(displayName ?? "")
    // A suggestion that is only a number has it as its name: with the name line hidden, the
    // number line shows it, so that no row is left blank.
    readonly property string numberText: contactCore ? (contactCore.presentationNumber || (showDisplayName ? "" : String(displayName ?? ""))) : ""
    readonly property string maskedNumber: root.privacyMode ? UtilsCpp.maskPhone(numberText, true) : numberText
    // The actions' names around the contact's, translated once for the row rather than again for
    // each contact it shows; masked as a whole, as a number may begin in the translated text.
    readonly property string callNameFormat: Utils.textOr(qsTr("call_with_contact_name_accessible_button"),
                                                          "call_with_contact_name_accessible_button", "Call %1")
    readonly property string videoCallNameFormat: Utils.textOr(qsTr("video_call_with_contact_name_accessible_button"),
                                                               "video_call_with_contact_name_accessible_button", "Video call %1")
    readonly property string chatNameFormat: Utils.textOr(qsTr("message_with_contact_name_accessible_button"),
                                                          "message_with_contact_name_accessible_button", "Message %1")
    // A contact without SIP address acts on its first phone number.
    property string addressFromFilter: {
        if (!contactCore)
            return ""
        const address = UtilsCpp.getAddressToDisplay(contactCore.addresses || [], highlightText, contactCore.defaultAddress || "")
        if (address !== "")
            return address
        const numbers = contactCore.phoneNumbers || []
        return numbers.length > 0 && numbers[0].address ? String(numbers[0].address) : ""
    }
    readonly property string appLocale: typeof AppCpp !== "undefined" && AppCpp && AppCpp.localeAsString ? AppCpp.localeAsString : ""
    property string initial: {
        if (maskedName === "")
            return ""
        const letter = UtilsCpp.getInitials(maskedName, 1)
        return appLocale !== "" ? letter.toLocaleLowerCase(appLocale.replace("_", "-")) : letter.toLowerCase()
    }
    // The list hands its window's dispatch in when its host gives none: a row binds nothing to
    // its window (each such binding is an object connected to the window, made and unmade with
    // every row).
    readonly property var effectiveDialer: dialer
    readonly property var dialLatch: effectiveDialer ? (effectiveDialer.latch ?? null) : null
    // The shared latch: the key it holds (one per target, across rows and screens).
    readonly property string inFlightDialTarget: dialLatch ? dialLatch.target : ""
    readonly property bool callLatched: inFlightDialTarget !== "" && dialLatch.keyFor(addressFromFilter) === inFlightDialTarget
    readonly property bool isTicked: multiSelectionEnabled && (selectedContacts || []).indexOf(addressFromFilter) !== -1
    readonly property bool editable: contactCore !== null && contactCore.isStored && !contactCore.readOnly
    readonly property bool hoveredRow: contactArea.containsMouse || isLastHovered
    readonly property alias contactArea: contactArea
    readonly property alias callButton: callButton
    // Made only while video calls, and chat, are on (both off by default): a hidden button was a
    // tenth of what a row made. Null while not made.
    readonly property Item videoCallButton: videoCallLoader.item
    readonly property Item chatButton: chatLoader.item
    // The star and the menu are made while they show (a starred contact's star, the row hovered
    // or focused, the menu open): most rows of a long list show neither, and the menu with its
    // popup and entries is most of a row's objects. Null while not made.
    readonly property Item favoriteStar: starLoader.item
    readonly property Item friendPopup: menuLoader.item
    readonly property bool favoriteStarShown: showContactMenu && editable
                                              && ((contactCore && contactCore.starred) || hoveredRow || contactArea.activeFocus
                                                  || starInUse)
    readonly property bool starInUse: starLoader.item !== null && (starLoader.item.hovered || starLoader.item.activeFocus)
    readonly property bool menuShown: showContactMenu && (hoveredRow || contactArea.activeFocus || menuInUse || menuWanted)
    readonly property bool menuInUse: menuLoader.item !== null
                                      && (menuLoader.item.hovered || menuLoader.item.popup.visible || menuLoader.item.activeFocus)
    readonly property bool menuHovered: menuLoader.item !== null && menuLoader.item.hovered
    // Set by the keyboard's menu keys, which may come from a button of the row: the menu is made
    // to open; cleared once it closes.
    property bool menuWanted: false
    // Whether the menu is made: at once when it is to show, and released only after the event
    // that hid it has run. Bound straight to menuShown, the menu's own closing would delete it
    // from inside its handler, and its going would change menuInUse while menuInUse is written.
    property bool menuMade: false
    onMenuShownChanged: {
        if (menuShown)
            menuMade = true
        else
            Qt.callLater(root.releaseMenu)
    }
    Component.onCompleted: menuMade = menuShown
    function releaseMenu(): void {
        if (!menuShown)
            menuMade = false
    }

    signal clicked(var mouse)
    signal contactDeletionRequested(var contact)
    signal containsMouseChanged(bool containsMouse)

    function dial(options: var): bool {
        const address = addressFromFilter
        if (address === "" || !effectiveDialer) {
            if (!effectiveDialer)
                console.warn("[ContactListItem] no guarded dial in this host: nothing dialled")
            return false
        }
        return effectiveDialer.dial(address, options)
    }
    // Space, Enter and Return activate the row; the Menu key, Right and Shift+F10 open the menu
    // while it is shown. Other keys pass on to the list.
    function handleRowKey(event: var): void {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
            root.clicked(undefined)
            event.accepted = true
        } else if (root.showContactMenu && (event.key === Qt.Key_Menu || event.key === Qt.Key_Right
                                            || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))) {
            root.openMenuFromKeyboard()
            event.accepted = true
        }
    }
    // A row the list puts aside for reuse: what the user opened on it does not follow it to
    // the contact it shows next.
    function resetTransientState(): void {
        menuWanted = false
        if (friendPopup) {
            friendPopup.close()
            friendPopup.openedWithKeyboard = false
            friendPopup.menuHadFocus = false
            friendPopup.keyboardDroveMenu = false
        }
    }
    function openMenuFromKeyboard(): void {
        menuWanted = true
        if (!friendPopup)
            return
        friendPopup.openedWithKeyboard = true
        friendPopup.open()
    }

    height: visible ? Utils.getSizeWithScreenRatio(56) : 0
    implicitHeight: Utils.getSizeWithScreenRatio(56)
    // The letter of the index stands beside the row's card, not inside it: the highlight and
    // the focus ring start where the content does.
    readonly property real initialColumnWidth: showInitials ? Utils.getSizeWithScreenRatio(20) : 0
    readonly property bool actionsShown: showActions || showContactMenu || multiSelectionEnabled

    Rectangle {
        objectName: "contactHighlight"
        anchors.fill: parent
        anchors.leftMargin: root.initialColumnWidth
        radius: Utils.getSizeWithScreenRatio(8)
        visible: root.isLastHovered || root.isSelected || root.menuHovered || contactArea.activeFocus
        color: root.isSelected ? DefaultStyle.surfaceControl : DefaultStyle.surfaceHover
        border.width: root.isSelected ? 1 : 0
        border.color: DefaultStyle.borderDefault
    }
    Rectangle {
        objectName: "contactFocusRing"
        anchors.fill: parent
        anchors.leftMargin: root.initialColumnWidth
        radius: Utils.getSizeWithScreenRatio(8)
        visible: contactArea.activeFocus && contactArea.keyboardFocus
        color: "transparent"
        border.width: Utils.getSizeWithScreenRatio(2)
        border.color: DefaultStyle.focusRingColor
    }
    MouseArea {
        id: contactArea

        readonly property bool keyboardFocus: FocusHelper.keyboardFocus

        objectName: "contactRow"
        anchors.fill: parent
        enabled: root.selectionEnabled
        hoverEnabled: root.selectionEnabled
        focus: !root.showActions
        activeFocusOnTab: root.tabStop && root.selectionEnabled
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: root.containsMouseChanged(containsMouse)
        onClicked: mouse => {
            forceActiveFocus(Qt.MouseFocusReason)
            if (mouse.button === Qt.RightButton && root.showContactMenu) {
                root.menuWanted = true
                if (root.friendPopup)
                    root.friendPopup.open()
            }
            else
                root.clicked(mouse)
        }
        Keys.onPressed: event => root.handleRowKey(event)

        Accessible.role: Accessible.ListItem
        Accessible.focusable: true
        Accessible.name: root.maskedName
        Accessible.selectable: true
        Accessible.selected: root.isSelected
        Accessible.checkable: root.multiSelectionEnabled
        Accessible.checked: root.isTicked
        Accessible.onPressAction: root.clicked(undefined)
    }
    // A key a focused button of the row does not use reaches the row's handling.
    Keys.onPressed: event => {
        if (!contactArea.activeFocus && root.selectionEnabled)
            root.handleRowKey(event)
    }

    // Placed by anchors, not by nested layouts: the layouts arranged the row again, and laid its
    // texts out a second time at their new widths, each time the row showed another contact
    // (every row of the page at a keystroke that narrows the list). Each part stands where the
    // layouts put it: the letter's column, the avatar 5 after it, the texts from 16 after the
    // avatar to 16 before the actions, which end 5 before the row's right margin.
    Item {
        id: rowContent

        anchors.fill: parent
        anchors.rightMargin: Utils.getSizeWithScreenRatio(root.itemsRightMargin)

        // The letter's column keeps its place in every row; the letter itself shows only on the
        // first row of its letter. Hidden rather than made transparent: a transparent text is
        // still a node of the scene graph, moved and measured at every scroll step.
        Item {
            visible: root.showInitials
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: root.initialColumnWidth
            height: initialText.implicitHeight

            Text {
                id: initialText

                objectName: "contactInitial"
                widthFromText: false
                width: parent.width
                visible: root.previousInitial !== root.initial
                textFormat: Text.PlainText
                identityText: root.initial
                color: DefaultStyle.textSecondary
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                font.weight: Font.DemiBold
                font.capitalization: Font.AllUppercase
                wrapMode: Text.NoWrap
            }
        }
        Avatar {
            id: avatar

            objectName: "contactAvatar"
            anchors.left: parent.left
            anchors.leftMargin: root.initialColumnWidth + Utils.getSizeWithScreenRatio(5)
            anchors.verticalCenter: parent.verticalCenter
            width: Utils.getSizeWithScreenRatio(45)
            height: Utils.getSizeWithScreenRatio(45)
            contact: root.searchResultItem
            shadowEnabled: false
            friendSecurityLevelWanted: false
        }
        // Placed by what each part is set to show, not by its visibility: a row put aside for
        // reuse is hidden, and with it every part of it, which would move the texts and lay them
        // out again twice per row reused.
        Item {
            readonly property bool nameShown: root.showDisplayName
            readonly property bool numberShown: root.showDefaultAddress && root.numberText !== ""

            anchors.left: avatar.right
            anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
            anchors.right: root.actionsShown ? actionsRow.left : parent.right
            anchors.rightMargin: root.actionsShown ? Utils.getSizeWithScreenRatio(16) : 0
            anchors.verticalCenter: parent.verticalCenter
            height: numberShown ? numberLine.y + numberLine.implicitHeight : nameShown ? displayNameText.implicitHeight : 0

            Text {
                id: displayNameText

                objectName: "contactPresentationName"
                widthFromText: false
                visible: parent.nameShown
                width: Math.max(0, parent.width)
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                // Escaped, then bolded: the name never adds markup of its own.
                textFormat: Text.StyledText
                identityText: UtilsCpp.boldEscapedTextPart(root.maskedName, root.highlightText)
                color: DefaultStyle.textIvory
                font.pixelSize: root.showDefaultAddress ? Typography.h4.pixelSize : Typography.p1.pixelSize
                font.weight: root.showDefaultAddress ? Typography.h4.weight : Typography.p1.weight
                font.capitalization: root.displayNameCapitalization ? Font.Capitalize : Font.MixedCase
                Accessible.name: root.maskedName
            }
            Text {
                id: numberLine

                objectName: "contactPresentationNumber"
                widthFromText: false
                visible: parent.numberShown
                y: (parent.nameShown ? displayNameText.implicitHeight : 0) + Utils.getSizeWithScreenRatio(2)
                width: Math.max(0, parent.width)
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                textFormat: Text.StyledText
                identityText: UtilsCpp.boldEscapedTextPart(root.maskedNumber, root.highlightText)
                color: DefaultStyle.textSecondary
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Font.Normal
                Accessible.name: root.maskedNumber
            }
        }
        // Positioned, not laid out: two nested layouts' attached properties and passes in every
        // row made cost more than a positioner's. Each part is centred on the row's height, as
        // the layout put it.
        Row {
            id: actionsRow

            objectName: "contactActions"
            visible: root.actionsShown
            enabled: root.actionsShown
            anchors.right: parent.right
            anchors.rightMargin: Utils.getSizeWithScreenRatio(5)
            anchors.verticalCenter: parent.verticalCenter
            spacing: root.actionsShown ? Utils.getSizeWithScreenRatio(16) : 0

            // Made while ticked only: a picker's rows, and no other list's.
            Loader {
                active: root.isTicked
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                width: Utils.getSizeWithScreenRatio(24)
                height: Utils.getSizeWithScreenRatio(24)
                sourceComponent: Component {
                    EffectImage {
                        objectName: "contactSelectionTick"
                        imageSource: AppIcons.check
                        colorizationColor: DefaultStyle.main2_900
                    }
                }
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.showActions
                spacing: Utils.getSizeWithScreenRatio(10)

                ContactActionButton {
                    id: callButton

                    objectName: "contactCallButton"
                    icon.source: AppIcons.phone
                    focus: root.showActions
                    enabled: !root.callLatched
                    keyboardFocus: FocusHelper.keyboardFocus || FocusHelper.otherFocus
                    Accessible.name: root.privacyMode ? UtilsCpp.maskPhone(root.callNameFormat.arg(String(root.displayName ?? "")), true)
                                                      : root.callNameFormat.arg(String(root.displayName ?? ""))
                    KeyNavigation.right: root.videoCallButton ? root.videoCallButton : root.chatButton
                    KeyNavigation.left: root.chatButton ? root.chatButton : root.videoCallButton
                    onClicked: {
                        if (!root.callLatched)
                            root.dial({})
                    }
                }
                Loader {
                    id: videoCallLoader

                    active: SettingsCpp.videoEnabled
                    visible: active
                    sourceComponent: Component {
                        ContactActionButton {
                            objectName: "contactVideoCallButton"
                            icon.source: AppIcons.videoCamera
                            keyboardFocus: FocusHelper.keyboardFocus || FocusHelper.otherFocus
                            Accessible.name: root.privacyMode ? UtilsCpp.maskPhone(root.videoCallNameFormat.arg(String(root.displayName ?? "")), true)
                                                              : root.videoCallNameFormat.arg(String(root.displayName ?? ""))
                            KeyNavigation.right: root.chatButton ? root.chatButton : callButton
                            KeyNavigation.left: callButton
                            // The same guarded dial as the call button: gate, shared latch, question.
                            onClicked: root.dial({ "localVideoEnabled": true })
                        }
                    }
                }
                Loader {
                    id: chatLoader

                    active: !SettingsCpp.disableChatFeature
                    visible: active
                    sourceComponent: Component {
                        ContactActionButton {
                            objectName: "contactChatButton"
                            icon.source: AppIcons.chatTeardropText
                            keyboardFocus: FocusHelper.keyboardFocus || FocusHelper.otherFocus
                            Accessible.name: root.privacyMode ? UtilsCpp.maskPhone(root.chatNameFormat.arg(String(root.displayName ?? "")), true)
                                                              : root.chatNameFormat.arg(String(root.displayName ?? ""))
                            KeyNavigation.right: callButton
                            KeyNavigation.left: root.videoCallButton ? root.videoCallButton : callButton
                            onClicked: {
                                console.debug("[ContactListItem] Open conversation")
                                const w = root.Window.window
                                if (w && typeof w.displayChatPage === "function")
                                    w.displayChatPage(root.addressFromFilter)
                            }
                        }
                    }
                }
            }
            Loader {
                id: starLoader

                active: root.favoriteStarShown
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                width: Utils.getSizeWithScreenRatio(28)
                height: Utils.getSizeWithScreenRatio(28)
                sourceComponent: Component {
                    IconButton {
                        id: favoriteStar

                        objectName: "contactFavoriteStar"
                        activeFocusOnTab: false
                        icon.source: root.contactCore && root.contactCore.starred ? AppIcons.starFill : AppIcons.star
                        icon.width: Utils.getSizeWithScreenRatio(20)
                        icon.height: Utils.getSizeWithScreenRatio(20)
                        style: ButtonStyle.noBackground
                        contentImageColor: hovered ? DefaultStyle.warning_700
                                           : root.contactCore && root.contactCore.starred ? DefaultStyle.warning_500_main : DefaultStyle.main2_600
                        Accessible.name: root.contactCore && root.contactCore.starred
                                         ? Utils.textOr(qsTr("contact_details_remove_from_favourites"), "contact_details_remove_from_favourites", "Remove from favorites")
                                         : Utils.textOr(qsTr("contact_details_add_to_favourites"), "contact_details_add_to_favourites", "Add to favorites")
                        onClicked: root.contactCore.lSetStarred(!root.contactCore.starred)
                    }
                }
            }
            Loader {
                id: menuLoader

                active: root.menuMade
                visible: root.menuShown
                anchors.verticalCenter: parent.verticalCenter
                width: item ? item.implicitWidth : 0
                height: item ? item.implicitHeight : 0
                sourceComponent: Component {
                    PopupButton {
                        id: friendPopup

                        property bool menuHadFocus: false
                        property bool keyboardDroveMenu: false

                        // The menu's Share entry: made with the menu, not with every row.
                        function shareContact(): void {
                            if (!root.contactCore)
                                return
                            const vcard = root.contactCore.getVCard()
                            const path = UtilsCpp.createVCardFile((root.contactCore.givenName || "") + (root.contactCore.familyName || ""), vcard)
                            if (path === "") {
                                UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                                              Utils.textOr(qsTr("information_popup_vcard_creation_error"), "information_popup_vcard_creation_error",
                                                                           "VCard creation failed"), false)
                            } else {
                                const w = root.Window.window
                                const title = Utils.textOr(qsTr("information_popup_vcard_creation_title"), "information_popup_vcard_creation_title", "VCard created")
                                const text = Utils.textOr(qsTr("information_popup_vcard_creation_success"), "information_popup_vcard_creation_success",
                                                          "VCard has been saved in %1").arg(path)
                                if (w && typeof w.showInformationPopup === "function")
                                    w.showInformationPopup(title, text, true)
                                else
                                    UtilsCpp.showInformationPopup(title, text, true)
                            }
                            UtilsCpp.shareByEmail(Utils.textOr(qsTr("contact_sharing_email_title"), "contact_sharing_email_title", "Share contact"), vcard, path)
                        }

                        objectName: "contactMenuButton"
                        activeFocusOnTab: false
                        popup.x: 0
                        popup.padding: Utils.getSizeWithScreenRatio(10)
                        popUpTitle: UtilsCpp.maskPhone(Utils.textOr(qsTr("contact_options_accessible_name"), "contact_options_accessible_name",
                                                                    "Options for %1").arg(String(root.displayName ?? "")), root.privacyMode)
                        popup.onAboutToHide: {
                            const focused = root.Window.activeFocusItem
                            menuHadFocus = !!focused && popup.contentItem !== null && (focused === popup.contentItem || Utils.isDescendant(focused, popup.contentItem))
                            keyboardDroveMenu = restoreWithKeyboard
                        }
                        popup.onClosed: {
                            const focused = root.Window.activeFocusItem
                            const w = root.Window.window
                            if (menuHadFocus && (!focused || focused === friendPopup || (w && focused === w.contentItem)))
                                contactArea.forceActiveFocus(keyboardDroveMenu ? Qt.TabFocusReason : Qt.MouseFocusReason)
                            menuHadFocus = false
                            root.menuWanted = false
                        }
                        popup.contentItem: ColumnLayout {
                            spacing: 0

                            IconLabelButton {
                                objectName: "contactMenuFavorite"
                                visible: root.editable
                                Layout.fillWidth: true
                                spacing: Utils.getSizeWithScreenRatio(10)
                                style: ButtonStyle.noBackground
                                icon.source: root.contactCore && root.contactCore.starred ? AppIcons.starFill : AppIcons.star
                                text: root.contactCore && root.contactCore.starred
                                      ? Utils.textOr(qsTr("contact_details_remove_from_favourites"), "contact_details_remove_from_favourites", "Remove from favorites")
                                      : Utils.textOr(qsTr("contact_details_add_to_favourites"), "contact_details_add_to_favourites", "Add to favorites")
                                textColor: DefaultStyle.main2_500_main
                                contentImageColor: hovered ? DefaultStyle.warning_700
                                                   : root.contactCore && root.contactCore.starred ? DefaultStyle.warning_500_main : DefaultStyle.main2_600
                                Accessible.name: text
                                onClicked: {
                                    root.contactCore.lSetStarred(!root.contactCore.starred)
                                    friendPopup.close()
                                }
                            }
                            IconLabelButton {
                                objectName: "contactMenuShare"
                                Layout.fillWidth: true
                                spacing: Utils.getSizeWithScreenRatio(10)
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.shareNetwork
                                text: Utils.textOr(qsTr("Share"), "Share", "Share")
                                textColor: DefaultStyle.main2_500_main
                                Accessible.name: text
                                onClicked: friendPopup.shareContact()
                            }
                            IconLabelButton {
                                objectName: "contactMenuDelete"
                                visible: root.editable
                                Layout.fillWidth: true
                                spacing: Utils.getSizeWithScreenRatio(10)
                                style: ButtonStyle.noBackgroundRed
                                icon.source: AppIcons.trashCan
                                text: Utils.textOr(qsTr("contact_details_delete"), "contact_details_delete", "Delete")
                                Accessible.name: text
                                onClicked: {
                                    root.contactDeletionRequested(root.searchResultItem)
                                    friendPopup.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
