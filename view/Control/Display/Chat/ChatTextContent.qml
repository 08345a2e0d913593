import QtQuick
import QtQuick as Quick
import QtQuick.Templates as T
import UtilsCpp
import Tavrel

// One text of a message, as the encoder renders it: the peer's text escaped, its addresses and
// mentions made links, the searched part in bold. Drawn large when it holds emoji only.
// A link from a peer acts by its scheme alone (PeerLinkDispatch): sip:, sips: and tel: dial
// through the window's guarded dispatch, so a host without one dials nothing; http:, https: and
// mailto: go to the desktop's browser through the checked opener; mention: opens the contact;
// any other does nothing.
// Drawn by a read-only text. Once the pointer has moved over it or pressed on it, and while it
// holds the focus or a selection, a text editor over it draws the same text and takes the
// presses, so that the user can select and follow links: an editor is a document of its own, most
// of what a text cost to make, and a list makes a text for every row that scrolls in, also under
// a pointer that rests on the list while the wheel scrolls it.
// The selection outlives a move of the focus to the bubble, its buttons or a popup (its menu
// copies it), and ends when the focus goes anywhere else or a press lands outside the bubble;
// `lastTextSelected` follows it.
Item {
    id: root

    property var contentGui: null
    property var chatGui: null
    property string searchedTextPart: ""
    property string lastTextSelected: ""
    readonly property var contentCore: contentGui ? contentGui.core : null
    readonly property bool isOnlyEmojis: !!contentCore && contentCore.isOnlyEmojis
    // A text with nothing to mark is laid out as plain text: its rich form is neither made
    // nor parsed.
    readonly property bool plain: !!contentCore && contentCore.isPlainText
    readonly property alias text: shownText.text
    readonly property alias textFormat: shownText.textFormat
    readonly property alias font: shownText.font
    readonly property alias contentHeight: shownText.contentHeight
    readonly property alias lineCount: shownText.lineCount
    // The editor in the text's place, null while nobody points at, selects in or focuses it.
    readonly property alias editor: editorLoader.item
    property PeerLinkDispatch linkDispatch: null
    // Set by the editor while it has the focus or a selection: it stays until both are gone.
    property bool editorHeld: false

    signal linkActivated(string link)

    // A press on the text under a pointer that has not moved since the text came under it: the
    // editor is made for the presses that follow (a drag, a double click).
    function engagePointer(): void {
        if (hover.hovered)
            hover.engaged = true
    }
    // The message bubble that holds the text: its buttons and its padding keep a selection.
    function bubbleItem(): Item {
        let bubble = root.parent
        while (bubble && bubble.objectName !== "chatMessage")
            bubble = bubble.parent
        return bubble ?? root
    }
    // Whether a selection is given up when the focus goes to `item`: kept for the bubble that
    // holds the text (the editor and the buttons among it) and for a popup (its menu).
    function selectionLostTo(item: var): bool {
        if (!item)
            return false
        const bubble = bubbleItem()
        const overlay = T.Overlay.overlay
        for (let at = item; at; at = at.parent) {
            if (at === bubble || at === overlay)
                return false
        }
        return true
    }

    visible: !!contentCore && contentCore.isText
    implicitWidth: shownText.implicitWidth
    // The height of its lines at the width it is given: a rich text's implicit height can stay
    // that of its first layout, narrower.
    implicitHeight: shownText.contentHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: contentCore ? contentCore.utf8Text : ""

    onSearchedTextPartChanged: {
        if (contentCore)
            contentCore.setSearchedTextPart(searchedTextPart)
    }
    onContentCoreChanged: {
        if (contentCore && searchedTextPart !== contentCore.searchTextPart)
            contentCore.setSearchedTextPart(searchedTextPart)
    }
    onLinkActivated: link => {
        // Made at the first link followed: most texts have none.
        if (!linkDispatch)
            linkDispatch = linkDispatchComponent.createObject(root)
        linkDispatch.activate(link)
    }

    Quick.Text {
        id: shownText

        width: parent.width
        // Hidden, not removed, under the editor: it keeps the size the bubble is laid out by.
        opacity: editorLoader.item ? 0 : 1
        textFormat: root.plain ? Quick.Text.PlainText : Quick.Text.RichText
        wrapMode: Quick.Text.Wrap
        color: DefaultStyle.main2_700
        // The body's font, at the emoji size for a text of emoji alone.
        font: !root.isOnlyEmojis ? Typography.p1
                                 : Qt.font({ "family": DefaultStyle.defaultFont, "pixelSize": Typography.emoji.pixelSize, "weight": Typography.p1.weight })
        text: !root.contentCore ? "" : root.plain ? root.contentCore.plainText : root.contentCore.richFormatText

        // A press that comes before the pointer has been seen over the text (a touch, a text
        // that scrolled in under a still pointer) follows its link all the same.
        onLinkActivated: link => root.linkActivated(link)
    }
    // The window sends a hover at the pointer's last place after each frame that moved items, so
    // a row scrolled in under a still pointer is hovered without any move: that hover comes at
    // the place where the text was first hovered, a move of the pointer anywhere else.
    HoverHandler {
        id: hover

        property bool engaged: false
        property bool placed: false
        property point enteredAt

        onHoveredChanged: {
            if (!hovered) {
                placed = false
                engaged = false
            }
        }
        onPointChanged: {
            if (!hovered || engaged)
                return
            const at = point.scenePosition
            if (!placed) {
                enteredAt = at
                placed = true
            } else if (at.x !== enteredAt.x || at.y !== enteredAt.y) {
                engaged = true
            }
        }
    }
    Loader {
        id: editorLoader

        anchors.fill: parent
        active: hover.engaged || root.editorHeld
        sourceComponent: TextEdit {
            id: editor

            textFormat: shownText.textFormat
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            // Kept while the menu that copies it has the focus; see selectionLostTo.
            persistentSelection: true
            textMargin: 0
            color: shownText.color
            selectionColor: DefaultStyle.main1_500_main
            selectedTextColor: DefaultStyle.grey_0
            font: shownText.font
            text: shownText.text
            activeFocusOnTab: false

            onActiveFocusChanged: {
                if (activeFocus)
                    root.lastTextSelected = ""
                root.editorHeld = activeFocus || selectedText !== ""
            }
            onSelectedTextChanged: {
                root.lastTextSelected = selectedText
                root.editorHeld = activeFocus || selectedText !== ""
            }
            // While a selection is held: the focus going elsewhere, or a left press anywhere in
            // the window outside the bubble (most of the window takes no focus on a press), ends
            // it, as a click beside a selection does in any text.
            Connections {
                target: editor.selectedText !== "" ? editor.Window.window : null
                function onActiveFocusItemChanged() {
                    if (root.selectionLostTo(editor.Window.activeFocusItem))
                        editor.deselect()
                }
            }
            Loader {
                active: editor.selectedText !== "" && !!editor.Window.window
                sourceComponent: MouseArea {
                    // Over the window's items, under its popups (the menu that copies).
                    parent: editor.Window.window.contentItem
                    anchors.fill: parent
                    z: 1000
                    acceptedButtons: Qt.LeftButton
                    onPressed: mouse => {
                        mouse.accepted = false
                        const bubble = root.bubbleItem()
                        if (!bubble.contains(mapToItem(bubble, mouse.x, mouse.y)))
                            editor.deselect()
                    }
                }
            }
            // A click on a mention that leaves the page must not leave an I-beam behind.
            onVisibleChanged: {
                if (!visible)
                    UtilsCpp.restoreGlobalCursor()
            }
            onLinkActivated: link => root.linkActivated(link)
            onLinkHovered: link => {
                if (link !== "")
                    UtilsCpp.setGlobalCursor(Qt.PointingHandCursor)
                else
                    UtilsCpp.restoreGlobalCursor()
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                hoverEnabled: true
                scrollGestureEnabled: false
                propagateComposedEvents: true
                cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
                onEntered: UtilsCpp.setGlobalCursor(Qt.IBeamCursor)
                onExited: UtilsCpp.restoreGlobalCursor()
                // Selection and links belong to the text.
                onPressed: mouse => mouse.accepted = false
            }
        }
    }
    Component {
        id: linkDispatchComponent

        PeerLinkDispatch {
            dialDispatch: root.Window.window && root.Window.window.dialDispatch ? root.Window.window.dialDispatch : null
        }
    }
}
