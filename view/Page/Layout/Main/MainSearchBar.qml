import QtQml
import QtQuick
import Qt5Compat.GraphicalEffects
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The main search bar: finds contacts while the user types and lists them under the bar; Enter
// calls the contact the list shows for the text in the field, else dials the typed number
// through the pre-dial gate. The latch holds back a second dial of the same number until the
// first is seen to succeed or fail, or for dialLatchTimeoutMs.
SearchBar {
    id: root

    required property var mainLayout
    // The dial number of the call last requested from this bar; empty while the latch is free.
    readonly property string inFlightDialTarget: dialLatch.target
    property int dialLatchTimeoutMs: 5000
    readonly property alias dialLatch: dialLatch
    readonly property alias listPopup: listPopup
    readonly property alias contactList: contactList

    // Whether Enter may dial the query as a number: a dial number with a digit, typed without
    // letters (a SIP address with a number user part is pasted, not typed).
    function dialableNumber(query: string): string {
        const dial = UtilsCpp.getDialNumber(query)
        let stripped = query.replace(/^sips?:/i, "").replace(/^tel:/i, "")
        const at = stripped.indexOf("@")
        if (at >= 0)
            stripped = stripped.substring(0, at)
        if (dial === "" || !/[0-9]/.test(dial) || /[A-Za-z]/.test(stripped))
            return ""
        return dial
    }
    // The contact that the list shows for this very text; null while its rows answer an earlier
    // search (or none).
    function currentFirstContact(query: string): var {
        if (!contactList.haveContacts || contactList.searchedText.trim() !== query)
            return null
        const first = contactList.getFirstContact()
        return first && first.searchResultItem ? first.searchResultItem : null
    }
    function callContact(contact: var): void {
        listPopup.close()
        const core = contact.core
        if (core && core.allAddresses && core.allAddresses.length > 1) {
            // Several addresses: the window's chooser asks which, and dials it.
            UtilsCpp.getMainWindow().startCallWithContact(contact, false)
            return
        }
        let address = core ? core.defaultAddress : ""
        if (!address && core && core.phoneNumbers && core.phoneNumbers.length > 0)
            address = core.phoneNumbers[0].address
        if (address)
            mainLayout.dialGuarded(address, true, dialLatch, false)
    }
    function onEnter(): void {
        const query = rawText.trim()
        if (query === "")
            return
        const contact = currentFirstContact(query)
        if (contact) {
            callContact(contact)
            return
        }
        const dial = dialableNumber(query)
        if (dial === "" || dialLatch.holds(dial))
            return
        listPopup.close()
        mainLayout.dialGuarded(dial, false, dialLatch, false)
    }

    objectName: "magicSearchBar"
    placeholderText: Utils.textOr(qsTr("searchbar_placeholder_text"), "searchbar_placeholder_text", "Find contact, call %1")
        .arg(SettingsCpp.disableChatFeature ? "…" : Utils.textOr(qsTr("searchbar_placeholder_text_chat_feature_enabled"),
                                                                "searchbar_placeholder_text_chat_feature_enabled",
                                                                "or send message …"))
    focusedBorderColor: DefaultStyle.accent
    numericPadButton.visible: text === "" && hasNumericPad
    numericPadButton.checkable: false
    handleNumericPadPopupButtonsPressed: false
    normalizeDialInput: true

    onTextChanged: {
        dialLatch.followText(rawText)
        if (text !== "")
            listPopup.open()
        else
            listPopup.close()
    }
    onEnterPressed: onEnter()
    onOpenNumericPadRequested: mainLayout.goToNewCall()
    Keys.onDownPressed: contactList.forceActiveFocus(Qt.TabFocusReason)
    Keys.onUpPressed: contactList.forceActiveFocus(Qt.BacktabFocusReason)

    DialLatch {
        id: dialLatch

        calls: AppCpp.calls ?? null
        timeoutMs: root.dialLatchTimeoutMs
    }
    Connections {
        target: root.mainLayout

        function onCallCreated(): void {
            dialLatch.release()
            root.focus = false
            root.clearText()
        }
    }

    Popup {
        id: listPopup

        objectName: "searchListPopup"
        width: root.width
        y: root.height + Utils.getSizeWithScreenRatio(4)
        height: Math.min(contactList.contentHeight, Utils.getSizeWithScreenRatio(400)) + topPadding + bottomPadding
        topPadding: Utils.getSizeWithScreenRatio(14)
        bottomPadding: Utils.getSizeWithScreenRatio(contactList.haveContacts ? 14 : 10)
        rightPadding: Utils.getSizeWithScreenRatio(8)
        leftPadding: Utils.getSizeWithScreenRatio(16)
        background: Item {
            Rectangle {
                id: popupBackground

                anchors.fill: parent
                radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)
                color: DefaultStyle.surfaceCard
                border.width: contactList.activeFocus ? 2 : 1
                border.color: contactList.activeFocus ? DefaultStyle.accent : DefaultStyle.borderDefault
            }
            DropShadow {
                source: popupBackground
                anchors.fill: popupBackground
                radius: 6
                samples: 13
                color: DefaultStyle.grey_1000
                opacity: 0.35
                z: -1
            }
        }
        contentItem: AllContactListView {
            id: contactList

            width: listPopup.width - listPopup.leftPadding - listPopup.rightPadding
            itemsRightMargin: 5
            showInitials: false
            showContactMenu: false
            showActions: true
            showFavorites: false
            selectionEnabled: false
            searchOnEmpty: false
            sectionsPixelSize: Typography.p2.pixelSize
            sectionsWeight: Typography.p2.weight
            sectionsSpacing: 5
            searchBarText: root.text
            // The rows' call buttons dial as the calls tab does: the layout's gate and its
            // latch, which the dialer shares.
            dialer: ({ "latch": root.mainLayout.callBackLatch,
                       "dial": (address, options) => root.mainLayout.dialFromScreen(address, options) })
            Accessible.name: Utils.textOr(qsTr("searchbar_suggestions_accessible_name"), "searchbar_suggestions_accessible_name",
                                          "Searchbar suggestions")
        }
    }
}
