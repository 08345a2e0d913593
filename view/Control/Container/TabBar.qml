import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import Qt5Compat.GraphicalEffects
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A horizontal bar of text tabs made from a list of labels: the current or hovered tab is
// underlined, a tab with active focus casts a shadow under its underline, keyboard focus draws
// a ring, Left and Right move the selection, and a cut label shows its whole text in a tooltip.
Control.TabBar {
    id: root

    property var model
    property real pixelSize: Typography.h3.pixelSize
    property real textWeight: Typography.h3.weight
    property int capitalization: Font.Capitalize
    property bool equalTabWidth: false
    property real indicatorHeight: Utils.getSizeWithScreenRatio(4)

    wheelEnabled: true

    background: Item {
        Rectangle {
            objectName: "barLine"
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.indicatorHeight
            color: DefaultStyle.grey_200
        }
    }

    Repeater {
        // The tabs are the bar's, not the repeater's: hidden, it is no node of the scene.
        visible: false
        model: root.model
        delegate: Control.TabButton {
            id: tab

            required property string modelData
            required property int index
            readonly property bool current: index === root.currentIndex
            property bool shadowEnabled: activeFocus
            property bool keyboardFocus: FocusHelper.keyboardFocus

            objectName: "tab" + index
            // The equal share is computed only from a positive count.
            width: root.equalTabWidth && root.count > 0 ? (root.availableWidth - root.spacing * (root.count - 1)) / root.count
                                                        : implicitWidth
            activeFocusOnTab: true
            hoverEnabled: true

            Accessible.name: modelData
            Accessible.selectable: true
            Accessible.selected: index === root.currentIndex
            Accessible.onCheckableChanged: {
                if (Qt.platform.os === "windows" && Accessible.checkable)
                    Accessible.checkable = false
            }
            Accessible.onCheckedChanged: {
                if (Qt.platform.os === "windows" && Accessible.checked)
                    Accessible.checked = false
            }
            Component.onCompleted: {
                if (Qt.platform.os === "windows") {
                    Accessible.checkable = false
                    Accessible.checked = false
                }
            }

            Keys.onPressed: event => {
                                const target = event.key === Qt.Key_Left ? index - 1 : event.key === Qt.Key_Right ? index + 1 : -2
                                if (target >= 0 && target < root.count) {
                                    // Focus first: the list view hands focus to its new current
                                    // item without a reason, which would hide the ring.
                                    root.itemAt(target).forceActiveFocus(Qt.TabFocusReason)
                                    root.setCurrentIndex(target)
                                    event.accepted = true
                                } else {
                                    event.accepted = false
                                }
                            }

            // Hidden while it draws nothing (a tab neither current, hovered nor keyboard-focused):
            // a shown item, empty or not, is a node the software scene graph walks at every frame.
            background: Item {
                anchors.fill: parent
                visible: tab.current || tab.hovered || tab.keyboardFocus
                Rectangle {
                    id: underline
                    objectName: "underline"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: root.indicatorHeight
                    visible: tab.current || tab.hovered
                    color: tab.current ? DefaultStyle.main1_500_main : DefaultStyle.main2_400
                }
                // Qt 6.4 has no MultiEffect: the compatibility drop shadow stands in, made only
                // while shown (each blur bakes its shaders when it is created).
                Loader {
                    objectName: "shadow"
                    anchors.fill: underline
                    active: underline.visible && tab.shadowEnabled
                    visible: underline.visible && tab.shadowEnabled
                    opacity: tab.shadowEnabled ? 0.5 : 0.0
                    sourceComponent: DropShadow {
                        source: underline
                        color: DefaultStyle.grey_1000
                        radius: 4
                        samples: 9
                    }
                }
                Rectangle {
                    objectName: "focusRing"
                    anchors.fill: parent
                    color: "transparent"
                    border.color: DefaultStyle.focusRingColor
                    border.width: DefaultStyle.focusRingWidth
                    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusSm)
                    visible: tab.keyboardFocus
                }
            }

            contentItem: Text {
                id: label
                objectName: "tabLabel"
                text: tab.modelData
                textFormat: Quick.Text.RichText
                font.pixelSize: root.pixelSize
                font.weight: root.textWeight
                font.capitalization: root.capitalization
                color: tab.current ? DefaultStyle.main2_900 : DefaultStyle.main2_600
                maximumLineCount: 1
                // A tab is as wide as its label: the label never wraps (rich text would wrap
                // past maximumLineCount, and its width follows its own implicit width).
                wrapMode: Quick.Text.NoWrap
                elide: Quick.Text.ElideRight
                bottomPadding: Utils.getSizeWithScreenRatio(5)
            }

            // The pointing hand while the pointer is over the tab: a handler, not an item, so no node
            // of the scene; passive, so presses, clicks and hover still reach the tab.
            HoverHandler {
                objectName: "pointer"
                enabled: tab.enabled
                cursorShape: Qt.PointingHandCursor
            }
            ToolTip {
                objectName: "toolTip"
                parent: tab
                text: tab.modelData
                delay: 1000
                // Rich text does not report its truncation: a label wider than its room counts too.
                visible: (label.truncated || label.implicitWidth > label.width + 0.5) && tab.hovered
            }
        }
    }
}
