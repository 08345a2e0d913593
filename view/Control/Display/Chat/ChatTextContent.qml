import QtQuick
import UtilsCpp
import Tavrel

// One text of a message, as the encoder renders it: the peer's text escaped, its addresses and
// mentions made links, the searched part in bold. Drawn large when it holds emoji only.
// A link from a peer acts by its scheme alone: sip:, sips: and tel: dial through the window's
// guarded dispatch (gate, latch, the user's yes), http:, https: and mailto: go to the desktop's
// browser through the checked opener, mention: opens the contact; any other does nothing.
TextEdit {
    id: root

    property var contentGui: null
    property var chatGui: null
    property string searchedTextPart: ""
    property string lastTextSelected: ""
    readonly property var contentCore: contentGui ? contentGui.core : null
    readonly property bool isOnlyEmojis: !!contentCore && UtilsCpp.isOnlyEmojis(contentCore.utf8Text)

    // What a link does: "dial", "open", "mention", or "" for nothing.
    function linkAction(link: string): string {
        const colon = link.indexOf(":")
        if (colon <= 0)
            return ""
        const scheme = link.substring(0, colon).toLowerCase()
        if (scheme === "sip" || scheme === "sips" || scheme === "tel")
            return "dial"
        if (scheme === "http" || scheme === "https" || scheme === "mailto")
            return "open"
        if (scheme === "mention" && link.length > 8)
            return "mention"
        return ""
    }
    function activateLink(link: string): void {
        const action = linkAction(link)
        if (action === "dial") {
            // A host without the guarded dial (no window of the application) dials nothing.
            const window = root.Window.window
            if (window && typeof window.dialThroughGate === "function")
                window.dialThroughGate(link, {}, false)
            else
                console.warn("[ChatTextContent] no guarded dial in this window: nothing dialled")
        } else if (action === "open") {
            UtilsCpp.openExternalLink(link)
        } else if (action === "mention") {
            UtilsCpp.openContactAtAddress(link.substring(8))
        }
    }

    visible: !!contentCore && contentCore.isText
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.Wrap
    readOnly: true
    selectByMouse: true
    textMargin: 0
    clip: false
    color: DefaultStyle.main2_700
    font.family: DefaultStyle.defaultFont
    font.pixelSize: isOnlyEmojis ? Typography.emoji.pixelSize : Typography.p1.pixelSize
    font.weight: Typography.p1.weight
    text: contentCore ? contentCore.richFormatText : ""
    activeFocusOnTab: false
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
    onActiveFocusChanged: {
        if (activeFocus)
            lastTextSelected = ""
    }
    onLinkActivated: link => root.activateLink(link)
    onLinkHovered: link => {
        if (link !== "")
            UtilsCpp.setGlobalCursor(Qt.PointingHandCursor)
        else
            UtilsCpp.restoreGlobalCursor()
    }
    // A click on a mention that leaves the page must not leave an I-beam behind.
    onVisibleChanged: {
        if (!visible)
            UtilsCpp.restoreGlobalCursor()
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        scrollGestureEnabled: false
        propagateComposedEvents: true
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
        onEntered: UtilsCpp.setGlobalCursor(Qt.IBeamCursor)
        onExited: UtilsCpp.restoreGlobalCursor()
        // Selection and links belong to the text.
        onPressed: mouse => mouse.accepted = false
    }
}
