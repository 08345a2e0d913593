import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The emoji picker: a row with the search and the categories, one list of emoji lines grouped
// by category (or of the search results) and the six skin tones. It reports a choice through
// emojiClicked, inserting it first into the editor when one is given, and never closes itself.
// The list is made of lines of cells, each made only while near the view, so a picker costs the
// lines on screen, not one item per emoji of the catalogue.
ColumnLayout {
    id: root

    property var editor
    property EmojiModel model: EmojiModel {}
    property var categories: ["Smileys & Emotion", "People & Body", "Animals & Nature", "Food & Drink", "Activities",
        "Travel & Places", "Objects", "Symbols", "Flags"]
    readonly property var categoryIcons: ["emoji-smiley", "emoji-people", "emoji-animal", "emoji-food",
        "emoji-activity", "emoji-travel", "emoji-object", "emoji-symbol", "emoji-flag"]
    property var searchModel: ListModel {}
    // The same results as a value, which the cells bind to (a refill of the list model with as
    // many results, a new skin tone, must still redraw them).
    property var searchResults: []
    property bool searchMode: false
    property int skinColor: -1
    readonly property alias searchField: searchField
    readonly property alias emojiList: list
    readonly property int columns: Math.max(1, Math.round(list.width / Utils.getSizeWithScreenRatio(50)))
    // One entry per line of the list: a section title, or up to `columns` cells of a section.
    readonly property var lines: list.width > 0 ? buildLines() : []

    signal emojiClicked(string emoji)

    function buildLines(): var {
        const out = []
        const sections = searchMode ? ["Search Result"] : categories
        for (let s = 0; s < sections.length; ++s) {
            const count = searchMode ? searchResults.length : model.count(sections[s])
            out.push({ "section": s, "title": sections[s], "first": -1, "count": 0 })
            for (let first = 0; first < count; first += columns)
                out.push({ "section": s, "title": sections[s], "first": first, "count": Math.min(columns, count - first) })
        }
        return out
    }
    function cellText(title: string, index: int): string {
        if (searchMode)
            return index < searchResults.length ? searchResults[index] : ""
        return model.emoji(title, index, title === "People & Body" ? skinColor : -1)
    }
    function titleLine(section: int): int {
        for (let i = 0; i < lines.length; ++i) {
            if (lines[i].section === section && lines[i].first < 0)
                return i
        }
        return -1
    }
    function openSearch(): void {
        searchMode = true
        searchField.widthSize = categoriesRow.width - Utils.getSizeWithScreenRatio(25)
        searchField.forceActiveFocus()
    }
    function clearSearchField(): void {
        searchMode = false
        searchField.widthSize = 0
        searchField.text = ""
        searchResults = []
    }
    function changeSkinColor(index: int): void {
        if (index === skinColors.current)
            return
        skinColors.current = index
        skinColor = index
    }
    function refreshSearchModel(): void {
        searchModel.clear()
        const found = model.search(searchField.text, skinColor)
        for (let i = 0; i < found.length; ++i)
            searchModel.append({ "emoji": found[i] })
        searchResults = found
    }
    function chooseCategory(index: int): void {
        cateIcons.current = index
        const line = titleLine(index)
        if (line >= 0)
            list.positionViewAtIndex(line, ListView.Beginning)
    }
    function choose(emoji: string): void {
        if (editor) {
            const at = editor.cursorPosition
            editor.insert(at, emoji)
            editor.cursorPosition = at + emoji.length
        }
        emojiClicked(emoji)
    }

    spacing: 0
    focus: true
    Keys.onPressed: event => {
        // A character typed, not a key such as Escape or Backspace that carries a control code.
        if (event.text !== "" && event.text.charCodeAt(0) >= 32 && (root.focus || root.activeFocus)
                && !searchField.activeFocus) {
            root.openSearch()
            searchField.text = event.text
            event.accepted = true
        }
    }

    RowLayout {
        id: categoriesRow
        objectName: "categoriesRow"
        Layout.preferredWidth: root.width - Utils.getSizeWithScreenRatio(15)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(35)
        Layout.minimumHeight: Utils.getSizeWithScreenRatio(35)
        Layout.leftMargin: Utils.getSizeWithScreenRatio(5)
        Layout.alignment: Qt.AlignCenter
        clip: true
        spacing: searchField.widthSize > 0 ? Utils.getSizeWithScreenRatio(7) : Utils.getSizeWithScreenRatio(17)

        Image {
            objectName: "emojiSearchIcon"
            visible: !root.searchMode
            source: "image://emoji/icons/search.svg"
            sourceSize.width: Utils.getSizeWithScreenRatio(21)
            sourceSize.height: Utils.getSizeWithScreenRatio(21)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(21)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(21)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.openSearch()
            }
        }
        Image {
            objectName: "emojiSearchClose"
            visible: root.searchMode
            source: "image://emoji/icons/close.svg"
            sourceSize.width: Utils.getSizeWithScreenRatio(21)
            sourceSize.height: Utils.getSizeWithScreenRatio(21)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(21)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(21)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.clearSearchField()
            }
        }
        Control.TextField {
            id: searchField
            objectName: "emojiSearchField"
            property int widthSize: 0
            visible: widthSize > 0
            Layout.preferredWidth: widthSize
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(28)
            placeholderText: "Search Emoji"
            font.pixelSize: Utils.getSizeWithScreenRatio(13)
            color: DefaultStyle.grey_1000
            placeholderTextColor: DefaultStyle.grey_400
            background: Rectangle {
                radius: Utils.getSizeWithScreenRatio(10)
                color: "#ffffff"
                border.color: DefaultStyle.main1_500_main
            }
            Behavior on widthSize {
                NumberAnimation { duration: 400 }
            }
            onTextChanged: {
                if (text !== "") {
                    root.refreshSearchModel()
                } else {
                    root.searchModel.clear()
                    root.searchResults = []
                }
            }
        }
        Repeater {
            id: cateIcons
            property int current: 0
            model: root.categoryIcons
            delegate: Image {
                required property string modelData
                required property int index
                objectName: "emojiCategory" + index
                source: "image://emoji/icons/" + modelData + (cateIcons.current === index ? "-blue" : "") + ".svg"
                sourceSize.width: Utils.getSizeWithScreenRatio(20)
                sourceSize.height: Utils.getSizeWithScreenRatio(20)
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.chooseCategory(parent.index)
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "emojiList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(12)
        topMargin: Utils.getSizeWithScreenRatio(7)
        bottomMargin: Utils.getSizeWithScreenRatio(7)
        clip: true
        model: root.lines
        boundsBehavior: Flickable.StopAtBounds
        Control.ScrollBar.vertical: Control.ScrollBar {}
        // The category under the top of the view is the highlighted one.
        onContentYChanged: {
            if (root.searchMode)
                return
            const index = indexAt(0, contentY + Utils.getSizeWithScreenRatio(15))
            if (index >= 0 && index < root.lines.length && root.lines[index].section !== cateIcons.current)
                cateIcons.current = root.lines[index].section
        }
        delegate: Item {
            id: line
            required property var modelData
            required property int index
            readonly property bool isTitle: modelData.first < 0
            width: list.width
            // The sections are 30 apart: the space goes above every title but the first.
            height: isTitle ? Utils.getSizeWithScreenRatio(28) + (modelData.section > 0 ? Utils.getSizeWithScreenRatio(30) : 0)
                            : Utils.getSizeWithScreenRatio(45)

            Text {
                visible: line.isTitle
                anchors.bottom: parent.bottom
                anchors.bottomMargin: Utils.getSizeWithScreenRatio(8)
                width: parent.width
                height: Utils.getSizeWithScreenRatio(20)
                text: line.modelData.title
                color: "#000000"
                opacity: 0.5
                font.pixelSize: Utils.getSizeWithScreenRatio(15)
                horizontalAlignment: Text.AlignLeft
                leftPadding: Utils.getSizeWithScreenRatio(6)
            }
            Row {
                visible: !line.isTitle
                spacing: Utils.getSizeWithScreenRatio(5)
                Repeater {
                    model: line.isTitle ? 0 : line.modelData.count
                    delegate: Rectangle {
                        id: cell
                        required property int index
                        readonly property string emoji: root.cellText(line.modelData.title, line.modelData.first + index)
                        objectName: "emojiCell"
                        width: Utils.getSizeWithScreenRatio(40)
                        height: Utils.getSizeWithScreenRatio(40)
                        radius: width / 2
                        color: cellMouse.containsMouse ? "#e6e6e6" : "#ffffff"
                        Accessible.role: Accessible.Button
                        Accessible.name: cell.emoji
                        Text {
                            anchors.centerIn: parent
                            text: cell.emoji
                            font.family: DefaultStyle.emojiFont
                            font.pixelSize: Utils.getSizeWithScreenRatio(29)
                            color: "#000000"
                        }
                        MouseArea {
                            id: cellMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.choose(cell.emoji)
                        }
                    }
                }
            }
        }
    }

    // The tones sit in a band of their own under the list: the list's clip ends where the band
    // begins, whatever height the popup gives the picker, and no tone reaches above the band.
    Item {
        objectName: "skinColorsBand"
        Layout.fillWidth: true
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(40)
        Layout.minimumHeight: Utils.getSizeWithScreenRatio(40)
        Layout.maximumHeight: Utils.getSizeWithScreenRatio(40)

        Row {
            id: skinColors
            property int current: -1
            objectName: "skinColors"
            anchors.centerIn: parent
            spacing: 10
            Repeater {
                model: ["#ffb84d", "#ffdab3", "#d2a479", "#ac7139", "#734b26", "#26190d"]
                delegate: Rectangle {
                    required property string modelData
                    required property int index
                    // The chosen tone is full size, a tone that lost the choice shrinks to 0.6, and
                    // tones never chosen stay at rest (0.65).
                    property bool wasChosen: index === 0
                    objectName: "skinTone" + index
                    width: Utils.getSizeWithScreenRatio(30)
                    height: Utils.getSizeWithScreenRatio(30)
                    radius: width / 2
                    color: modelData
                    scale: skinColors.current === index - 1 ? 1 : wasChosen ? 0.6 : 0.65
                    Accessible.role: Accessible.Button
                    Accessible.name: "Skin tone " + index
                    Behavior on scale {
                        NumberAnimation { duration: 100 }
                    }
                    Connections {
                        target: skinColors
                        function onCurrentChanged() {
                            if (skinColors.current === index - 1)
                                wasChosen = true
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            root.changeSkinColor(parent.index - 1)
                            if (root.searchMode)
                                root.refreshSearchModel()
                        }
                    }
                }
            }
        }
    }
}
