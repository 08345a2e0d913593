import QtQml
import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The main search bar: finds contacts while the user types and lists them under the bar; Enter
// calls the contact the list shows for the text in the field, else dials the typed number
// through the pre-dial gate. A number that no contact answers is offered in the list's place,
// with its pre-dial card as the dialer shows it, and Call (no Message: a number's conversation
// has no place outside its call's window). The latch holds
// back a second dial of the same number until the first is seen to succeed or fail, or for
// dialLatchTimeoutMs.
SearchBar {
    id: root

    required property var mainLayout
    // The dial number of the call last requested from this bar; empty while the latch is free.
    readonly property string inFlightDialTarget: dialLatch.target
    property int dialLatchTimeoutMs: 5000
    readonly property alias dialLatch: dialLatch
    readonly property alias listPopup: listPopup
    readonly property alias contactList: contactList
    // The number the field holds now, not the settled query, which follows 300 ms later: the
    // number shown, its card and Call take every key at once, so a click right after
    // typing acts on the whole number. Offered while no contact row answers that very text.
    readonly property string typedDial: dialableNumber(rawText.trim())
    readonly property bool offersTypedNumber: typedDial !== ""
                                              && !(contactList.haveContacts && contactList.searchedText.trim() === rawText.trim())
    readonly property var preDial: mainLayout.preDial ?? null
    // The typed number as the dialer and the history present a number, masked in privacy mode.
    readonly property string typedDialShown: {
        if (typedDial === "")
            return ""
        const presented = UtilsCpp.formatRemoteParty(typedDial).primaryText ?? ""
        return UtilsCpp.maskPhone(presented !== "" ? presented : typedDial, SettingsCpp.privacyMode)
    }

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
        dialNumber(dialableNumber(query))
    }
    function dialNumber(dial: string): void {
        if (dial === "" || dialLatch.holds(dial))
            return
        listPopup.close()
        mainLayout.dialGuarded(dial, false, dialLatch, false)
    }

    objectName: "magicSearchBar"
    // The bar finds and calls; it sends no message, with chat on or off.
    placeholderText: Utils.textOr(qsTr("searchbar_placeholder_text"), "searchbar_placeholder_text", "Find contact, call %1").arg("…")
    focusedBorderColor: DefaultStyle.accent
    numericPadButton.visible: text === "" && hasNumericPad
    numericPadButton.checkable: false
    handleNumericPadPopupButtonsPressed: false
    normalizeDialInput: true

    onTypedDialChanged: if (typedDial !== "" && preDial) preDial.setTypedNumber(typedDial)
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
        height: popupContent.implicitHeight + topPadding + bottomPadding
        topPadding: Utils.getSizeWithScreenRatio(14)
        bottomPadding: Utils.getSizeWithScreenRatio(contactList.haveContacts || root.offersTypedNumber ? 14 : 10)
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
        contentItem: Column {
            id: popupContent

            width: listPopup.width - listPopup.leftPadding - listPopup.rightPadding
            spacing: root.offersTypedNumber && contactList.haveContacts ? Utils.getSizeWithScreenRatio(12) : 0

            // The typed number with what is known of it, and what can be done with it.
            ColumnLayout {
                objectName: "searchTypedNumber"
                // As wide as the dialer's card, not the whole bar.
                width: Math.min(parent.width, Utils.getSizeWithScreenRatio(560))
                visible: root.offersTypedNumber
                spacing: Utils.getSizeWithScreenRatio(12)

                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(8)
                    Layout.fillWidth: true
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(8)

                    Text {
                        objectName: "searchTypedNumberText"
                        text: root.typedDialShown
                        textFormat: Text.PlainText
                        font: Typography.p1
                        color: DefaultStyle.textIvory
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                        Accessible.name: text
                    }
                    // A positioner, not the layout: the row places its button again while the
                    // list is closed.
                    Row {
                        spacing: Utils.getSizeWithScreenRatio(8)

                        MediumButton {
                            objectName: "searchCallNumberButton"
                            style: ButtonStyle.main
                            icon.source: AppIcons.phone
                            text: "Call"
                            // Dimmed for a number the gate refuses as it stands, as the card says.
                            enabled: !(searchPreDialPanel.shown && root.preDial.refused === true)
                            Accessible.name: text + " " + root.typedDialShown
                            onClicked: root.dialNumber(root.typedDial)
                        }
                    }
                }
                PreDialPanel {
                    id: searchPreDialPanel

                    objectName: "searchPreDialPanel"
                    core: root.preDial
                    relevant: !!root.preDial && root.preDial.active === true && root.preDial.presents(root.typedDial)
                    visible: shown
                    Layout.fillWidth: true
                    Layout.preferredHeight: shown ? implicitHeight : 0
                }
            }
            AllContactListView {
                id: contactList

                width: parent.width
                height: Math.min(contentHeight, Utils.getSizeWithScreenRatio(400))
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
}
