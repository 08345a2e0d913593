import QtQuick
import UtilsCpp
import Tavrel

// One text of a message, as the encoder renders it: the peer's text escaped, its addresses and
// mentions made links, the searched part in bold. Drawn large when it holds emoji only.
// A link from a peer acts by its scheme alone (PeerLinkDispatch): sip:, sips: and tel: dial
// through the window's guarded dispatch, so a host without one dials nothing; http:, https: and
// mailto: go to the desktop's browser through the checked opener; mention: opens the contact;
// any other does nothing.
TextEdit {
    id: root

    property var contentGui: null
    property var chatGui: null
    property string searchedTextPart: ""
    property string lastTextSelected: ""
    readonly property var contentCore: contentGui ? contentGui.core : null
    readonly property bool isOnlyEmojis: !!contentCore && contentCore.isOnlyEmojis
    // A text with nothing to mark is laid out as plain text: its rich form is neither made
    // nor parsed, which is most of what a bubble of text costs to make.
    readonly property bool plain: !!contentCore && contentCore.isPlainText
    property PeerLinkDispatch linkDispatch: null

    visible: !!contentCore && contentCore.isText
    textFormat: plain ? TextEdit.PlainText : TextEdit.RichText
    wrapMode: TextEdit.Wrap
    readOnly: true
    selectByMouse: true
    textMargin: 0
    clip: false
    color: DefaultStyle.main2_700
    font.family: DefaultStyle.defaultFont
    font.pixelSize: isOnlyEmojis ? Typography.emoji.pixelSize : Typography.p1.pixelSize
    font.weight: Typography.p1.weight
    text: !contentCore ? "" : plain ? contentCore.plainText : contentCore.richFormatText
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
    onLinkActivated: link => {
        // Made at the first link followed: most texts have none, and a list makes a text for
        // every row that scrolls in.
        if (!linkDispatch)
            linkDispatch = linkDispatchComponent.createObject(root)
        linkDispatch.activate(link)
    }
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

    Component {
        id: linkDispatchComponent

        PeerLinkDispatch {
            dialDispatch: root.Window.window && root.Window.window.dialDispatch ? root.Window.window.dialDispatch : null
        }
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
