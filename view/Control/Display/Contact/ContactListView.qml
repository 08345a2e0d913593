import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// One titled, collapsible section of contacts over a contact search view: as tall as its rows
// (its host scrolls), it keeps the highlighted contact, moves it with Up and Down, reports an
// activated row, and in multi-selection mode asks its host to add or remove the address.
ListView {
    id: root

    property string title: ""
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
    property var highlightedContact: null
    property real sectionsPixelSize: Typography.h4.pixelSize
    property real sectionsWeight: Typography.h4.weight
    property real itemsRightMargin: 39
    property bool expanded: true
    readonly property real headerHeight: headerItem ? headerItem.height : 0
    property int lastMouseContainsIndex: -1
    property bool _moveToIndex: false
    // The host's search view, asked to search again when an address book changes.
    property var mainModel: null
    // The host's guarded dial, handed to the rows.
    property var dialer: null
    readonly property Item headerButton: headerItem ? headerItem.button : null
    // Read once for the list's index letters, not by each row's (see initialAt).
    readonly property bool privacyMode: SettingsCpp.privacyMode
    readonly property string appLocale: typeof AppCpp !== "undefined" && AppCpp && AppCpp.localeAsString ? AppCpp.localeAsString : ""
    // The hosting window's guarded dial, for the rows when the host hands none: taken here once
    // for the list, not by each row (a row that asks its window makes an object connected to the
    // window, and the window's connections grow with every row made).
    readonly property var windowDialer: {
        const w = root.Window.window
        return w && typeof w.dialThroughGate === "function"
               ? { "latch": w.dialLatch ?? null, "dial": (address, options) => w.dialThroughGate(address, options, false) } : null
    }

    signal contactSelected(var contact)
    signal contactDeletionRequested(var contact)
    signal addContactToSelection(var address)
    signal removeContactFromSelection(var indexInSelection)
    signal updatePosition()
    // A row to select that is not made yet: the host brings its place into view.
    signal rowWanted(int index)

    // The index letter of the row at that index, as the row makes it (for the row below it).
    // Read from the row's contact object, not a handle (getAt): a handle per row made, kept by
    // the collector until its next pass and wiring its contact meanwhile, was half of the
    // handles a scroll or a search made.
    function initialAt(index: int): var {
        const core = !model ? null
                   : typeof model.getCoreAt === "function" ? model.getCoreAt(index)
                   : typeof model.getAt === "function" ? (model.getAt(index)?.core ?? null) : null
        if (!core)
            return undefined
        const name = root.privacyMode ? UtilsCpp.maskPhone(String(core.presentationName ?? ""), true) : String(core.presentationName ?? "")
        if (name === "")
            return ""
        const letter = UtilsCpp.getInitials(name, 1)
        return root.appLocale !== "" ? letter.toLocaleLowerCase(root.appLocale.replace("_", "-")) : letter.toLowerCase()
    }
    function selectIndex(index: int, focusReason: var): void {
        const reason = focusReason === undefined ? Qt.OtherFocusReason : focusReason
        if (expanded && index >= 0) {
            const first = itemAtIndex(index)
            if (first)
                first.forceActiveFocus(reason)
            currentIndex = index
            const row = itemAtIndex(currentIndex)
            if (row) {
                highlightedContact = row.searchResultItem
                row.forceActiveFocus(reason)
                updatePosition()
                _moveToIndex = false
            } else {
                _moveToIndex = visible
                if (visible)
                    rowWanted(index)
            }
        } else {
            currentIndex = -1
            highlightedContact = null
            if (headerItem)
                headerItem.button.forceActiveFocus(reason)
            _moveToIndex = false
        }
    }

    Accessible.role: Accessible.List
    Accessible.name: title
    clip: true
    highlightFollowsCurrentItem: false
    cacheBuffer: 400
    // Rows leaving the view wait in a pool and come back for the rows entering it: scrolling
    // rebinds a row instead of making one (a row is the heaviest thing the list makes).
    reuseItems: true
    implicitHeight: contentHeight
    spacing: expanded ? Utils.getSizeWithScreenRatio(4) : 0
    keyNavigationEnabled: false
    currentIndex: -1

    onExpandedChanged: {
        if (!expanded)
            updatePosition()
    }
    onVisibleChanged: {
        if (visible && !expanded)
            expanded = true
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Up) {
            if (!(headerItem && headerItem.button.activeFocus) && currentIndex >= 0) {
                selectIndex(currentIndex - 1, Qt.BacktabFocusReason)
                event.accepted = true
            }
        } else if (event.key === Qt.Key_Down) {
            if (expanded && currentIndex < count - 1) {
                selectIndex(currentIndex + 1, Qt.TabFocusReason)
                event.accepted = true
            }
        }
    }

    Timer {
        interval: 100
        running: root._moveToIndex
        repeat: false
        onTriggered: {
            root._moveToIndex = false
            if (root.count > root.currentIndex)
                root.selectIndex(root.currentIndex)
            else
                root._moveToIndex = true
        }
    }
    Connections {
        target: SettingsCpp

        function onLdapConfigChanged(): void {
            if (SettingsCpp.syncLdapContacts && root.mainModel)
                root.mainModel.forceUpdate()
        }
        function onCardDAVAddressBookSynchronized(): void {
            console.log("card dav synchro update")
            if (root.mainModel)
                root.mainModel.forceUpdate()
        }
    }

    // Rows that left are laid out of the view before rows go in: a search's answer removes the
    // rows in view and brings others into the page in one pass, and the view, taking both at its
    // next polish, made the new rows' items before it put the old ones in its pool. Laid out
    // first, the rows that left wait in the pool and the rows that come are rebound from it.
    // Nothing to lay out (no change waiting) costs nothing. A plain list (no model object) has
    // no such signal.
    Connections {
        target: root.model && root.model.rowsAboutToBeInserted !== undefined ? root.model : null

        function onRowsAboutToBeInserted(): void {
            root.forceLayout()
        }
    }

    header: FocusScope {
        readonly property alias button: headerButton

        width: root.width
        // No rows: the title takes no height.
        height: root.count > 0 ? titleRow.implicitHeight + Utils.getSizeWithScreenRatio(4) : 0

        RowLayout {
            id: titleRow

            width: parent.width
            height: implicitHeight
            visible: root.count > 0

            Text {
                objectName: "contactSectionTitle"
                Layout.fillWidth: true
                identityText: root.title
                font.pixelSize: root.sectionsPixelSize
                font.weight: root.sectionsWeight
                wrapMode: Text.NoWrap
            }
            RoundButton {
                id: headerButton

                objectName: "contactSectionToggle"
                focus: true
                Layout.rightMargin: Utils.getSizeWithScreenRatio(root.itemsRightMargin)
                style: ButtonStyle.noBackground
                icon.source: root.expanded ? AppIcons.upArrow : AppIcons.downArrow
                color: activeFocus ? DefaultStyle.main2_200 : (ButtonStyle.noBackground.color ? ButtonStyle.noBackground.color.normal : "transparent")
                Accessible.name: (root.expanded ? Utils.textOr(qsTr("shrink_accessible_name"), "shrink_accessible_name", "Shrink %1")
                                                : Utils.textOr(qsTr("expand_accessible_name"), "expand_accessible_name", "Expand %1")).arg(root.title)
                onClicked: root.expanded = !root.expanded
            }
        }
    }

    delegate: ContactListItem {
        id: row

        required property var model
        required property int index
        // The search rows carry their contact under "$modelData".
        readonly property var modelData: model["$modelData"]

        width: root.width
        // The row's height follows the section's state, not the row's own visibility: a
        // section with no rows yet is hidden by its host, its first rows with it, and rows of
        // no height while the view lays them out made the view make every row of the page at
        // once (none filled the view), not the view's worth.
        height: root.expanded ? implicitHeight : 0
        // Only the current row holds the section's focus: a row made as the list scrolls must
        // not take it (and the current index with it) from the row the user is on.
        // A pooled row's index is -1, as the current index is with no row current: such a row
        // must take neither the focus nor the hover (each would make its star and its menu).
        focus: index >= 0 && index === root.currentIndex
        visible: root.expanded
        searchResultItem: modelData
        showInitials: root.showInitials && modelData && modelData.core && modelData.core.isStored
        showContactMenu: root.showContactMenu && modelData && modelData.core && modelData.core.isStored
        showDefaultAddress: root.showDefaultAddress
        showDisplayName: root.showDisplayName
        showActions: root.showActions
        highlightText: root.highlightText
        displayNameCapitalization: root.displayNameCapitalization
        selectionEnabled: root.selectionEnabled
        multiSelectionEnabled: root.multiSelectionEnabled
        selectedContacts: root.selectedContacts
        itemsRightMargin: root.itemsRightMargin
        dialer: root.dialer ?? root.windowDialer
        isSelected: !!root.highlightedContact && !!modelData && root.highlightedContact.core === modelData.core
        isLastHovered: index >= 0 && root.lastMouseContainsIndex === index
        tabStop: index >= 0 && (index === root.currentIndex || (index === 0 && root.currentIndex < 0))
        previousInitial: index > 0 ? root.initialAt(index - 1) : undefined

        onIsSelectedChanged: {
            if (isSelected)
                root.currentIndex = index
        }
        // A pooled row keeps no state of the row it showed: its menu closes, its hover goes.
        ListView.onPooled: {
            row.resetTransientState()
            if (root.lastMouseContainsIndex === index)
                root.lastMouseContainsIndex = -1
        }
        onActiveFocusChanged: {
            if (activeFocus && root.currentIndex !== index) {
                root.currentIndex = index
                root.updatePosition()
            }
        }
        onContainsMouseChanged: containsMouse => {
            if (containsMouse)
                root.lastMouseContainsIndex = index
            else if (root.lastMouseContainsIndex === index)
                root.lastMouseContainsIndex = -1
        }
        onContactDeletionRequested: contact => root.contactDeletionRequested(contact)
        onClicked: mouse => {
            if (mouse && mouse.button === Qt.RightButton)
                return
            row.forceActiveFocus()
            root.highlightedContact = row.searchResultItem
            if (root.multiSelectionEnabled) {
                const address = row.searchResultItem && row.searchResultItem.core ? row.searchResultItem.core.defaultAddress : ""
                const position = (root.selectedContacts || []).indexOf(address)
                if (position === -1)
                    root.addContactToSelection(address)
                else
                    root.removeContactFromSelection(position)
            }
            root.contactSelected(row.searchResultItem)
        }
    }
}
