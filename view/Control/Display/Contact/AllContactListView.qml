import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The contact browser and picker: one search, 300 ms after the host's text last changed, shown
// in the Favorites, Contacts and Suggestions sections of one scrolling area, paged as the user
// scrolls to the end, with the keyboard moving between the sections and one highlighted contact
// across them. It shows no text of its own when empty: hosts read loading, count, haveContacts.
Item {
    id: root

    property string searchBarText: ""
    property string searchText: ""
    // The text the shown rows answer: set when a search's results are in.
    property string searchedText: ""
    property bool searchOnEmpty: true
    property bool loading: false
    // The shown rows answer another text and are hidden (not shown, not pressed, the busy
    // indicator in their place): once a search has gone on for rowsHiddenAfter without its
    // answer, at once when no row shows. An answer that comes sooner replaces the rows where they
    // stand: hiding them and showing them again a frame later redrew every row twice, and
    // enabling a page of rows again reached every item of each row.
    readonly property bool rowsHidden: _rowsHidden
    property bool _rowsHidden: false
    property int rowsHiddenAfter: 100
    property string highlightText: searchText
    property int sourceFlags: TavrelEnums.MagicSearchSource.All
    property bool showMe: true
    property bool showFavorites: true
    property bool hideSuggestions: false
    property bool showInitials: true
    property bool showActions: false
    property bool showContactMenu: true
    property bool selectionEnabled: true
    property bool multiSelectionEnabled: false
    property var selectedContacts: []
    property var highlightedContact: null
    property var confInfoGui: null
    property real sectionsPixelSize: Typography.h4.pixelSize
    property real sectionsWeight: Typography.h4.weight
    // Accepted from hosts; the layout does not use it.
    property real sectionsSpacing: 18
    property real busyIndicatorSize: 60
    property real itemsRightMargin: 39
    // The host's guarded dial for the rows' call buttons ({dial(address, options), latch});
    // null: the hosting window's dispatch.
    property var dialer: null
    readonly property int count: favoritesList.count + contactsList.count + suggestionsList.count
    readonly property bool haveContacts: count > 0
    readonly property alias mainModel: allContactsProxy
    readonly property real contentHeight: content.height
    readonly property alias favoritesList: favoritesList
    readonly property alias contactsList: contactsList
    readonly property alias suggestionsList: suggestionsList
    readonly property alias flickable: flick
    readonly property bool realSearch: searchText !== "" && searchText !== "*"
    readonly property int contactsInitialCount: Math.max(20, Math.round(2 * height / Utils.getSizeWithScreenRatio(63)))

    signal contactSelected(var contact)
    signal contactDeletionRequested(var contact)
    signal contactAddedToSelection(string address)
    signal contactRemovedFromSelection(string address)

    function selectContact(address: string): int {
        const index = contactsProxy.loadUntil(address)
        if (index !== -1)
            contactsList.selectIndex(index)
        return index
    }
    function addContactToSelection(address: string): void {
        if (!multiSelectionEnabled || selectedContacts.indexOf(address) !== -1)
            return
        selectedContacts = selectedContacts.concat([address])
        contactAddedToSelection(address)
    }
    function removeContactFromSelection(indexInSelection: int): void {
        if (indexInSelection === -1 || indexInSelection >= selectedContacts.length)
            return
        const list = selectedContacts.slice()
        const removed = list.splice(indexInSelection, 1)[0]
        selectedContacts = list
        contactRemovedFromSelection(removed)
    }
    function removeSelectedContactByAddress(address: string): void {
        const index = selectedContacts.indexOf(address)
        if (index !== -1)
            removeContactFromSelection(index)
    }
    function getFirstContact(): var {
        const lists = []
        if (showFavorites)
            lists.push(favoritesList)
        lists.push(contactsList)
        if (!hideSuggestions)
            lists.push(suggestionsList)
        for (const list of lists) {
            const row = list.itemAtIndex(0)
            if (row)
                return row
        }
        return null
    }
    function resetSelections(): void {
        highlightedContact = null
        favoritesList.currentIndex = -1
        contactsList.currentIndex = -1
        suggestionsList.currentIndex = -1
    }
    // A new search keeps the selected contact while its results still hold it: the rows are
    // unselected until the results are in, the contact stays highlighted for the host, and the
    // results then select it again or, without it, clear the selection. Only a host that shows
    // the selected contact beside the list asks for it (the contacts page); a picker starts each
    // search with nothing selected, its list at the top.
    property bool keepsSelectionThroughSearch: false
    property string _keptAddress: ""
    function holdSelection(): void {
        if (!keepsSelectionThroughSearch) {
            resetSelections()
            return
        }
        const core = highlightedContact ? highlightedContact.core : null
        if (core && core.defaultFullAddress !== "")
            _keptAddress = core.defaultFullAddress
        if (_keptAddress === "") {
            resetSelections()
            return
        }
        favoritesList.currentIndex = -1
        contactsList.currentIndex = -1
        suggestionsList.currentIndex = -1
    }
    function restoreSelection(): void {
        const address = _keptAddress
        _keptAddress = ""
        if (address === "")
            return
        const index = contactsProxy.loadUntil(address)
        const contact = index === -1 ? null : contactsProxy.findFriendByAddress(address)
        if (!contact) {
            resetSelections()
            return
        }
        contactsList.currentIndex = index
        highlightedContact = contact
    }
    function focusHighlightedContact(focusReason: var): bool {
        for (const list of [favoritesList, contactsList, suggestionsList]) {
            if (!list.visible || !list.expanded || list.currentIndex < 0)
                continue
            const row = list.itemAtIndex(list.currentIndex)
            if (row && row.isSelected) {
                list.selectIndex(list.currentIndex, focusReason)
                return true
            }
        }
        return false
    }
    // Brings the section's current row into view, animated.
    function updatePosition(list: var, slot: var): void {
        const view = { "height": flick.height, "contentY": flick.contentY }
        // The section's rows as placed in the scrolling area: the section is a window that
        // follows the scroll, so a row sits at its slot's place plus its own.
        const placed = {
            "currentIndex": list.currentIndex,
            "currentItem": list.currentItem,
            "expanded": list.expanded,
            "headerHeight": list.headerHeight,
            "y": slot.y + list.y - list.contentY - list.headerHeight,
            "itemAtIndex": index => list.itemAtIndex(index)
        }
        Utils.updatePosition(view, placed)
        if (!list.expanded)
            view.contentY = 0
        const target = Math.max(0, Math.min(view.contentY, Math.max(0, flick.contentHeight - flick.height)))
        if (target !== flick.contentY)
            scrollTo(target)
    }
    // A row the section wants (a key, a selection) that is not made yet: the area scrolls to
    // where the row will be, the section makes it and selects it.
    function revealRow(list: var, slot: var, index: int): void {
        if (list.count <= 0 || index < 0 || index >= list.count)
            return
        const pitch = (list.contentHeight - list.headerHeight + list.spacing) / list.count
        const top = slot.y + list.headerHeight + index * pitch
        if (top >= flick.contentY && top + pitch <= flick.contentY + flick.height)
            return
        scrollAnimation.stop()
        flick.contentY = Math.max(0, Math.min(top - (flick.height - pitch) / 2, Math.max(0, flick.contentHeight - flick.height)))
    }
    // A section's own scroll is its place in the area: whatever moves it (the view making rows,
    // a model reset) is put back, so that its rows stay where the area shows them.
    function keepWindow(list: var): void {
        const wanted = list.originY + list.y
        if (list.contentY !== wanted)
            list.contentY = wanted
    }
    function scrollTo(y: real): void {
        scrollAnimation.stop()
        scrollAnimation.to = y
        scrollAnimation.start()
    }
    function sectionHolding(item: var): var {
        for (const list of [favoritesList, contactsList, suggestionsList]) {
            if (item && (item === list || Utils.isDescendant(item, list)))
                return list
        }
        return null
    }
    // Up or Down that no section took: to the neighbouring section with rows, round the cycle.
    function moveBetweenSections(event: var): void {
        const direction = event.key === Qt.Key_Up ? -1 : 1
        const sections = [favoritesList, contactsList, suggestionsList]
        const start = sectionHolding(root.Window.activeFocusItem)
        let index = start ? sections.indexOf(start) : 2
        for (let step = 0; step < 3; ++step) {
            index = (index + direction + 3) % 3
            const section = sections[index]
            if (section.count <= 0)
                continue
            if (direction > 0)
                section.selectIndex(-1, Qt.BacktabFocusReason)
            else
                section.selectIndex(section.count - 1, Qt.TabFocusReason)
            event.accepted = true
            return
        }
    }

    implicitHeight: content.height
    activeFocusOnTab: false
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
            moveBetweenSections(event)
    }
    onSearchBarTextChanged: searchDelay.restart()
    onSearchTextChanged: loading = true
    onLoadingChanged: {
        if (!loading) {
            hideRowsDelay.stop()
            _rowsHidden = false
        } else if (count === 0) {
            _rowsHidden = true
        } else if (!_rowsHidden && !hideRowsDelay.running) {
            hideRowsDelay.start()
        }
    }
    onHighlightedContactChanged: {
        for (const list of [favoritesList, contactsList, suggestionsList]) {
            if (list.highlightedContact !== highlightedContact)
                list.highlightedContact = highlightedContact
        }
    }
    Component.onCompleted: {
        if (confInfoGui && confInfoGui.core) {
            const list = selectedContacts.slice()
            for (let i = 0; i < confInfoGui.core.participants.length; ++i)
                list.push(confInfoGui.core.getParticipantAddressAt(i))
            selectedContacts = list
        }
    }

    Timer {
        id: hideRowsDelay

        interval: root.rowsHiddenAfter
        onTriggered: root._rowsHidden = root.loading
    }
    Timer {
        id: searchDelay

        objectName: "searchDelay"
        interval: 300
        onTriggered: {
            if (root.searchOnEmpty || root.searchBarText !== "")
                root.searchText = root.searchBarText === "" ? "*" : root.searchBarText
        }
    }
    Connections {
        target: SettingsCpp

        function onLdapConfigChanged(): void {
            if (SettingsCpp.syncLdapContacts)
                allContactsProxy.forceUpdate()
        }
    }

    MagicSearchProxy {
        id: allContactsProxy

        searchText: root.searchText
        // An answer replaces the rows shown right after a frame: the frame that rebinds them is
        // then served after input, not in the same pass as the answer.
        frameWindow: root.Window.window
        aggregationFlag: TavrelEnums.MagicSearchAggregation.Friend
        sourceFlags: root.sourceFlags
        // A large answer's first rows show while the rest goes in: the list is at its top then,
        // and stays where the user scrolled meanwhile once the rest is in.
        property bool firstRowsShown: false

        // The sections take the answer in before loading falls: a list view applies the rows'
        // changes only at its next layout (the next frame), and until then its count and rows
        // are the text before's, which a host reads as this text's answer once loading is false.
        function answered(): void {
            for (const list of [favoritesList, contactsList, suggestionsList])
                list.forceLayout()
            root.loading = false
        }

        onFirstRowsInstalled: {
            answered()
            firstRowsShown = true
            root.scrollTo(0)
        }
        onResultsProcessed: {
            answered()
            root.restoreSelection()
            // An empty text asks the sources as "*" does.
            root.searchedText = searchText === "" ? "*" : searchText
            if (!firstRowsShown)
                root.scrollTo(0)
            firstRowsShown = false
        }
        onModelReset: root.loading ? root.holdSelection() : root.resetSelections()
        onSearchStarted: {
            firstRowsShown = false
            root.holdSelection()
        }
        onInitialized: {
            if (root.searchOnEmpty || searchText !== "") {
                root.loading = true
                forceUpdate()
            }
        }
    }
    MagicSearchProxy {
        id: favoritesProxy

        parentProxy: allContactsProxy
        showMe: root.showMe
        filterType: MagicSearchProxy.Favorites
    }
    MagicSearchProxy {
        id: contactsProxy

        parentProxy: allContactsProxy
        filterType: MagicSearchProxy.App
                    | ((root.realSearch || SettingsCpp.syncLdapContacts)
                       ? (MagicSearchProxy.Ldap | MagicSearchProxy.CardDAV) : 0)
        initialDisplayItems: root.contactsInitialCount
        // Three halves of an odd count round down.
        displayItemsStep: Math.floor(3 * initialDisplayItems / 2)
        onLocalFriendCreated: index => contactsList.selectIndex(index)
    }
    MagicSearchProxy {
        id: suggestionsProxy

        parentProxy: allContactsProxy
        filterType: root.hideSuggestions ? MagicSearchProxy.None : MagicSearchProxy.Other
        initialDisplayItems: contactsProxy.haveMore && contactsList.expanded ? 0 : contactsProxy.initialDisplayItems
        displayItemsStep: Math.floor(3 * initialDisplayItems / 2)
        onInitialDisplayItemsChanged: maxDisplayItems = initialDisplayItems
        onModelReset: maxDisplayItems = initialDisplayItems
        onSearchStarted: maxDisplayItems = initialDisplayItems
    }

    Flickable {
        id: flick

        objectName: "allContactsFlickable"
        anchors.fill: parent
        contentHeight: content.height
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Control.ScrollBar.vertical: scrollbar
        // The next page is taken while the rows left below the view still fill the sections'
        // cache and two rows more: its rows then come in one by one as the area scrolls, each
        // into a row the top lets go, rather than a cache's worth made at once in the frame that
        // reaches the end. Less than a first page's rows below the view: no page at the start.
        readonly property real pageAheadDistance: contactsList.cacheBuffer + Utils.getSizeWithScreenRatio(120)
        readonly property bool nearYEnd: contentHeight > height && contentY + height >= contentHeight - pageAheadDistance
        // The content's height when the last page was asked for: the page's rows reach the
        // height only at the next layout, and until then the end of scrolling that follows
        // (one move can be near the end and at it) must not ask for another.
        property real pagedAtHeight: -1

        function pageIn(): void {
            if (contentHeight <= height || contentY + height < contentHeight - pageAheadDistance || contentHeight === pagedAtHeight)
                return
            pagedAtHeight = contentHeight
            if (favoritesProxy.haveMore && favoritesList.expanded && root.showFavorites)
                favoritesProxy.displayMore()
            else if (contactsProxy.haveMore && contactsList.expanded)
                contactsProxy.displayMore()
            else
                suggestionsProxy.displayMore()
        }

        onNearYEndChanged: {
            if (nearYEnd)
                pageIn()
            else
                pagedAtHeight = -1
        }
        onAtYEndChanged: {
            if (atYEnd)
                pageIn()
        }

        NumberAnimation {
            id: scrollAnimation

            objectName: "contactsScrollAnimation"
            target: flick
            property: "contentY"
            duration: 500
            easing.type: Easing.OutExpo
        }

        ColumnLayout {
            id: content

            width: flick.width
            spacing: 0

            BusyIndicator {
                objectName: "contactsBusyIndicator"
                visible: root.rowsHidden
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(root.busyIndicatorSize)
                Layout.preferredHeight: visible ? Utils.getSizeWithScreenRatio(root.busyIndicatorSize) : 0
                Layout.alignment: Qt.AlignHCenter
            }
            Item {
                id: favoritesSlot

                Layout.fillWidth: true
                // The rows answer the text before while a search runs: not shown, not pressed.
                opacity: root.rowsHidden ? 0 : 1
                enabled: !root.rowsHidden
                Layout.preferredHeight: favoritesList.contentHeight
                visible: favoritesList.contentHeight > 0
                onYChanged: root.updatePosition(favoritesList, favoritesSlot)

                ContactListView {
                    id: favoritesList

                    objectName: "favoritesContactList"
                    title: Utils.textOr(qsTr("car_favorites_contacts_title"), "car_favorites_contacts_title", "Favorites")
                    showDefaultAddress: false
                    model: root.showFavorites && (root.searchBarText === "" || root.searchBarText === "*") ? favoritesProxy : []
                    // A window onto the section as tall as the scrolling area, kept in view:
                    // only the rows shown (and its cache) are made, however many it holds.
                    width: favoritesSlot.width
                    y: Math.max(0, Math.min(flick.contentY - favoritesSlot.y, favoritesSlot.height - flick.height))
                    height: Math.max(1, Math.min(favoritesSlot.height, flick.height))
                    onYChanged: root.keepWindow(favoritesList)
                    onOriginYChanged: root.keepWindow(favoritesList)
                    onContentYChanged: root.keepWindow(favoritesList)
                    interactive: false
                    highlightText: root.highlightText
                    showActions: root.showActions
                    showContactMenu: root.showContactMenu
                    showInitials: root.showInitials
                    selectionEnabled: root.selectionEnabled
                    multiSelectionEnabled: root.multiSelectionEnabled
                    selectedContacts: root.selectedContacts
                    itemsRightMargin: root.itemsRightMargin
                    sectionsPixelSize: root.sectionsPixelSize
                    sectionsWeight: root.sectionsWeight
                    mainModel: allContactsProxy
                    dialer: root.dialer
                    onHighlightedContactChanged: {
                        if (root.highlightedContact !== highlightedContact)
                            root.highlightedContact = highlightedContact
                    }
                    onContactSelected: contact => root.contactSelected(contact)
                    onContactDeletionRequested: contact => root.contactDeletionRequested(contact)
                    onUpdatePosition: root.updatePosition(favoritesList, favoritesSlot)
                    onRowWanted: index => root.revealRow(favoritesList, favoritesSlot, index)
                    onAddContactToSelection: address => root.addContactToSelection(address)
                    onRemoveContactFromSelection: index => root.removeContactFromSelection(index)
                }
            }
            Item {
                id: contactsSlot

                Layout.fillWidth: true
                // The rows answer the text before while a search runs: not shown, not pressed.
                opacity: root.rowsHidden ? 0 : 1
                enabled: !root.rowsHidden
                Layout.preferredHeight: contactsList.contentHeight
                Layout.topMargin: favoritesSlot.height > 0 ? Utils.getSizeWithScreenRatio(4) : 0
                visible: contactsList.contentHeight > 0
                onYChanged: root.updatePosition(contactsList, contactsSlot)

                ContactListView {
                    id: contactsList

                    objectName: "contactsContactList"
                    title: Utils.textOr(qsTr("generic_address_picker_contacts_list_title"), "generic_address_picker_contacts_list_title", "Contacts")
                    showDefaultAddress: false
                    model: contactsProxy
                    // A window onto the section as tall as the scrolling area, kept in view:
                    // only the rows shown (and its cache) are made, however many it holds.
                    width: contactsSlot.width
                    y: Math.max(0, Math.min(flick.contentY - contactsSlot.y, contactsSlot.height - flick.height))
                    height: Math.max(1, Math.min(contactsSlot.height, flick.height))
                    onYChanged: root.keepWindow(contactsList)
                    onOriginYChanged: root.keepWindow(contactsList)
                    onContentYChanged: root.keepWindow(contactsList)
                    interactive: false
                    highlightText: root.highlightText
                    showActions: root.showActions
                    showContactMenu: root.showContactMenu
                    showInitials: root.showInitials
                    selectionEnabled: root.selectionEnabled
                    multiSelectionEnabled: root.multiSelectionEnabled
                    selectedContacts: root.selectedContacts
                    itemsRightMargin: root.itemsRightMargin
                    sectionsPixelSize: root.sectionsPixelSize
                    sectionsWeight: root.sectionsWeight
                    mainModel: allContactsProxy
                    dialer: root.dialer
                    onHighlightedContactChanged: {
                        if (root.highlightedContact !== highlightedContact)
                            root.highlightedContact = highlightedContact
                    }
                    onContactSelected: contact => root.contactSelected(contact)
                    onContactDeletionRequested: contact => root.contactDeletionRequested(contact)
                    onUpdatePosition: root.updatePosition(contactsList, contactsSlot)
                    onRowWanted: index => root.revealRow(contactsList, contactsSlot, index)
                    onAddContactToSelection: address => root.addContactToSelection(address)
                    onRemoveContactFromSelection: index => root.removeContactFromSelection(index)
                }
            }
            Item {
                id: suggestionsSlot

                Layout.fillWidth: true
                // The rows answer the text before while a search runs: not shown, not pressed.
                opacity: root.rowsHidden ? 0 : 1
                enabled: !root.rowsHidden
                Layout.preferredHeight: suggestionsList.contentHeight
                Layout.topMargin: favoritesSlot.height > 0 || contactsSlot.height > 0 ? Utils.getSizeWithScreenRatio(4) : 0
                visible: suggestionsList.contentHeight > 0
                onYChanged: root.updatePosition(suggestionsList, suggestionsSlot)

                ContactListView {
                    id: suggestionsList

                    objectName: "suggestionsContactList"
                    title: Utils.textOr(qsTr("generic_address_picker_suggestions_list_title"), "generic_address_picker_suggestions_list_title", "Suggestions")
                    showInitials: false
                    showDisplayName: false
                    showDefaultAddress: true
                    model: suggestionsProxy
                    // A window onto the section as tall as the scrolling area, kept in view:
                    // only the rows shown (and its cache) are made, however many it holds.
                    width: suggestionsSlot.width
                    y: Math.max(0, Math.min(flick.contentY - suggestionsSlot.y, suggestionsSlot.height - flick.height))
                    height: Math.max(1, Math.min(suggestionsSlot.height, flick.height))
                    onYChanged: root.keepWindow(suggestionsList)
                    onOriginYChanged: root.keepWindow(suggestionsList)
                    onContentYChanged: root.keepWindow(suggestionsList)
                    interactive: false
                    highlightText: root.highlightText
                    showActions: root.showActions
                    showContactMenu: root.showContactMenu
                    selectionEnabled: root.selectionEnabled
                    multiSelectionEnabled: root.multiSelectionEnabled
                    selectedContacts: root.selectedContacts
                    itemsRightMargin: root.itemsRightMargin
                    sectionsPixelSize: root.sectionsPixelSize
                    sectionsWeight: root.sectionsWeight
                    mainModel: allContactsProxy
                    dialer: root.dialer
                    onHighlightedContactChanged: {
                        if (root.highlightedContact !== highlightedContact)
                            root.highlightedContact = highlightedContact
                    }
                    onContactSelected: contact => root.contactSelected(contact)
                    onContactDeletionRequested: contact => root.contactDeletionRequested(contact)
                    onUpdatePosition: root.updatePosition(suggestionsList, suggestionsSlot)
                    onRowWanted: index => root.revealRow(suggestionsList, suggestionsSlot, index)
                    onAddContactToSelection: address => root.addContactToSelection(address)
                    onRemoveContactFromSelection: index => root.removeContactFromSelection(index)
                }
            }
        }
    }
    ScrollBar {
        id: scrollbar

        objectName: "allContactsScrollBar"
        z: 1
        anchors.top: flick.top
        anchors.bottom: flick.bottom
        anchors.right: flick.right
        topPadding: Utils.getSizeWithScreenRatio(24)
        active: true
        interactive: true
        visible: flick.contentHeight > flick.height
        policy: Control.ScrollBar.AsNeeded
        orientation: Qt.Vertical
    }
}
