import QtQuick
import Tavrel

// PLACEHOLDER of the contact-search result list: it takes the search settings and the text, and
// lists nothing until the contact search is shown here. searchedText tells which text its rows
// answer, so that no one acts on the rows of an earlier search.
Item {
    id: root

    property bool showInitials: true
    property bool showContactMenu: true
    property bool showActions: false
    property bool showFavorites: true
    property bool selectionEnabled: true
    property bool searchOnEmpty: false
    property real itemsRightMargin: 0
    property real sectionsPixelSize: Typography.p2.pixelSize
    property int sectionsWeight: Typography.p2.weight
    property real sectionsSpacing: 0
    property string searchBarText: ""
    readonly property string searchedText: ""
    readonly property bool haveContacts: false
    readonly property real contentHeight: emptyText.implicitHeight
    // The selection and search state the contact search will fill: nothing highlighted, no
    // rows, and the text searched 300 ms after its last change ("*" for an empty one).
    readonly property var highlightedContact: null
    readonly property bool loading: false
    property string searchText: "*"
    readonly property int count: 0

    signal contactSelected(var contact)

    function getFirstContact(): var {
        return null
    }
    function resetSelections(): void {
    }

    onSearchBarTextChanged: searchDelay.restart()

    Timer {
        id: searchDelay

        interval: 300
        onTriggered: root.searchText = root.searchBarText === "" ? "*" : root.searchBarText
    }

    implicitHeight: contentHeight

    Text {
        id: emptyText

        objectName: "noContactFound"
        width: parent.width
        text: "No contact found"
        color: DefaultStyle.textSecondary
        font.pixelSize: Typography.p1.pixelSize
    }
}
