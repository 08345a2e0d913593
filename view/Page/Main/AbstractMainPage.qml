import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The list-and-detail frame of the main pages: a list on the left, and on the right either an
// empty state (picture, message, call to action) or the stack of detail views the page pushes.
// It decides nothing: the page chooses what the right panel shows and what goes in its stack.
FocusScope {
    id: root

    property string noItemButtonText: ""
    property string newItemIconSource: ""
    property string emptyListText: ""
    property bool showDefaultItem: true
    property color rightPanelColor: DefaultStyle.surfaceCanvas
    property alias leftPanelContent: leftPanel.children
    property alias rightPanelStackView: rightPanelStackView
    property alias rightPanel: rightPanel
    property int rightPanelStackTopMargin: 0
    property int rightPanelStackBottomMargin: 0

    signal noItemButtonPressed()

    Control.SplitView {
        objectName: "mainPageSplitView"
        anchors.fill: parent
        anchors.topMargin: Utils.getSizeWithScreenRatio(10)
        orientation: Qt.Horizontal

        handle: Rectangle {
            objectName: "splitHandle"
            implicitWidth: 1
            color: T.SplitHandle.hovered ? DefaultStyle.accent : DefaultStyle.hairline
        }

        ColumnLayout {
            id: leftPanel

            objectName: "leftPanel"
            spacing: 0
            Control.SplitView.preferredWidth: Utils.getSizeWithScreenRatio(404)
            Control.SplitView.minimumWidth: Utils.getSizeWithScreenRatio(200)
            Control.SplitView.maximumWidth: Utils.getSizeWithScreenRatio(500)
            Control.SplitView.fillHeight: true
        }
        Rectangle {
            id: rightPanel

            objectName: "rightPanel"
            clip: true
            // Over a window of the same colour the panel paints nothing: the scene graph draws
            // every frame whole, and on a software renderer this fill of most of the window
            // was the largest cost of a frame that only blinks the text cursor.
            color: root.Window.window && Qt.colorEqual(root.Window.window.color, root.rightPanelColor)
                   ? "transparent" : root.rightPanelColor
            Control.SplitView.fillWidth: true
            Control.SplitView.fillHeight: true

            StackLayout {
                anchors.fill: parent
                currentIndex: root.showDefaultItem ? 0 : 1

                RowLayout {
                    objectName: "emptyState"

                    Item {
                        Layout.fillWidth: true
                    }
                    ColumnLayout {
                        spacing: Utils.getSizeWithScreenRatio(30)
                        Layout.fillHeight: true

                        Item {
                            Layout.fillHeight: true
                        }
                        // The icon's own black would not show on the dark ground: it is drawn in
                        // the muted text colour (tinted by the provider on the software scene graph).
                        EffectImage {
                            objectName: "noItemImage"
                            imageSource: AppIcons.noItemImage
                            colorizationColor: DefaultStyle.textMuted
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(359)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(314)
                            Layout.alignment: Qt.AlignHCenter
                        }
                        Text {
                            objectName: "emptyListText"
                            text: root.emptyListText
                            color: DefaultStyle.textSecondary
                            font.pixelSize: Typography.h3.pixelSize
                            font.weight: Typography.h3.weight
                            Layout.alignment: Qt.AlignHCenter
                        }
                        BigButton {
                            objectName: "noItemButton"
                            icon.source: root.newItemIconSource
                            style: ButtonStyle.main
                            text: root.noItemButtonText
                            spacing: Utils.getSizeWithScreenRatio(8)
                            Layout.alignment: Qt.AlignHCenter
                            Accessible.name: text
                            onPressed: root.noItemButtonPressed()
                        }
                        Item {
                            Layout.fillHeight: true
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                Control.StackView {
                    id: rightPanelStackView

                    objectName: "rightPanelStackView"
                    visible: false
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: root.rightPanelStackTopMargin
                    Layout.bottomMargin: root.rightPanelStackBottomMargin
                }
            }
        }
    }
}
