import QtQuick
import QtQuick.Shapes
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// One row of a settings page's menu: its title in a highlight rounded on the left. A click,
// Space, Return, Enter or the accessibility press action emit selected(); the owner decides
// which row is selected.
Item {
    id: root

    property string titleText: ""
    property bool isSelected: false
    // Focus that arrived by Tab, Backtab or the "other" reason draws the border.
    property bool keyboardOtherFocus: FocusHelper.keyboardFocus || FocusHelper.otherFocus

    signal selected

    height: visible ? Utils.getSizeWithScreenRatio(50) : 0
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined

    Accessible.role: Accessible.ListItem
    Accessible.name: titleText
    Accessible.focusable: true
    Accessible.onPressAction: root.selected()

    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            root.selected()
                    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.selected()

        // Rounded on the left only. Qt 6.4 has no per-corner radius on Rectangle: a shape
        // draws the outline instead.
        Shape {
            id: highlight
            objectName: "highlight"
            readonly property color color: root.isSelected ? DefaultStyle.main2_200
                                                           : mouseArea.containsMouse ? DefaultStyle.main2_100 : "transparent"
            readonly property color borderColor: DefaultStyle.main2_900
            readonly property real borderWidth: root.keyboardOtherFocus ? Utils.getSizeWithScreenRatio(3) : 0
            readonly property real leftRadius: height / 2
            readonly property real rightRadius: 0
            anchors.fill: parent
            visible: mouseArea.containsMouse || root.isSelected || root.keyboardOtherFocus
            ShapePath {
                id: outline
                fillColor: highlight.color
                strokeColor: highlight.borderWidth > 0 ? highlight.borderColor : "transparent"
                strokeWidth: highlight.borderWidth
                // The stroke lies on the path; inset it by half its width to stay inside.
                readonly property real inset: highlight.borderWidth / 2
                readonly property real r: Math.max(0, highlight.leftRadius - inset)
                startX: inset + r
                startY: inset
                PathLine {
                    x: highlight.width - outline.inset
                    y: outline.inset
                }
                PathLine {
                    x: highlight.width - outline.inset
                    y: highlight.height - outline.inset
                }
                PathLine {
                    x: outline.inset + outline.r
                    y: highlight.height - outline.inset
                }
                PathArc {
                    x: outline.inset + outline.r
                    y: outline.inset
                    radiusX: outline.r
                    radiusY: outline.r
                }
            }
        }
    }

    Text {
        objectName: "title"
        text: root.titleText
        font: Typography.h4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 25
        anchors.rightMargin: 25
        anchors.verticalCenter: parent.verticalCenter
    }
}
