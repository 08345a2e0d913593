import QtQuick
import QtQuick as Quick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The multi-line input: a text edit with a placeholder, a background layer and hover tracking
// for the pointer shape. In rich display mode (chosen at completion) the edit draws nothing and a
// formatted copy of the text is shown over it, whose links are followed as a peer's are (a text
// such as a meeting's description is someone else's): sip:, sips: and tel: dial through the
// window's guarded dispatch, web and mail links open on the desktop, any other does nothing. The
// formatting is asked for every text and arrives later; only the latest counts.
TextEdit {
    id: root

    property string placeholderText: ""
    property real placeholderPixelSize: Typography.p1.pixelSize
    property real placeholderWeight: Typography.p1.weight
    property color placeholderTextColor: color
    property alias background: backgroundLayer.data
    property bool hoverEnabled: true
    // Follows the pointer until the first change of the hovered link, which replaces the binding.
    property bool hovered: mouseArea.hoverEnabled && mouseArea.containsMouse
    property bool displayAsRichText: false
    property var encodeTextObj: UtilsCpp.encodeTextToQmlRichFormat(text)
    property string richFormatText: encodeTextObj && typeof encodeTextObj.value === "string" && encodeTextObj.value !== ""
                                    ? encodeTextObj.value : ""
    property color textAreaColor
    // Made at the first link followed: most texts have none.
    property PeerLinkDispatch linkDispatch: null

    topPadding: Utils.getSizeWithScreenRatio(5)
    bottomPadding: Utils.getSizeWithScreenRatio(5)
    leftPadding: Utils.getSizeWithScreenRatio(5)
    rightPadding: Utils.getSizeWithScreenRatio(5)
    activeFocusOnTab: true
    KeyNavigation.priority: KeyNavigation.BeforeItem
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    Component.onCompleted: {
        textAreaColor = color
        if (displayAsRichText)
            color = "transparent"
    }

    Item {
        id: backgroundLayer
        objectName: "backgroundLayer"
        anchors.fill: parent
        z: -1
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        enabled: root.hoverEnabled
        hoverEnabled: root.hoverEnabled
        acceptedButtons: Qt.NoButton
        cursorShape: root.hovered ? Qt.IBeamCursor : Qt.ArrowCursor
    }

    Text {
        objectName: "placeholder"
        x: root.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        text: root.placeholderText
        color: root.placeholderTextColor
        font.pixelSize: Math.trunc(root.placeholderPixelSize)
        font.weight: root.placeholderWeight
        visible: root.text.length === 0 && !root.activeFocus
    }

    Text {
        id: formattedText
        objectName: "formattedText"
        anchors.fill: parent
        textFormat: Quick.Text.RichText
        text: root.richFormatText
        wrapMode: root.wrapMode
        font: root.font
        color: root.textAreaColor
        elide: Quick.Text.ElideRight
        focus: false
        activeFocusOnTab: false
        visible: root.displayAsRichText && root.richFormatText !== ""
        onHoveredLinkChanged: root.hovered = root.displayAsRichText && hoveredLink !== ""
        onLinkActivated: link => {
                             if (!root.linkDispatch)
                                 root.linkDispatch = linkDispatchComponent.createObject(root)
                             root.linkDispatch.activate(link)
                         }
    }

    Component {
        id: linkDispatchComponent

        PeerLinkDispatch {
            dialDispatch: root.Window.window && root.Window.window.dialDispatch ? root.Window.window.dialDispatch : null
        }
    }
}
