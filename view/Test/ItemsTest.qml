import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// Developer window: a gallery of the module's controls. Nothing in the program opens it.
Window {
    id: root

    objectName: "itemsTestWindow"
    width: 960
    height: 600
    visible: true
    title: "Test"
    color: DefaultStyle.grey_0

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        RowLayout {
            ComboBox {
                model: [{ "text": "Entry 1" }, { "text": "Entry 2" }, { "text": "Entry 3" }]
                textRole: "text"
                Layout.preferredWidth: 200
            }
            ComboBox {
                model: [{ "text": "Entry 1", "img": AppIcons.info }, { "text": "Entry 2", "img": AppIcons.info },
                    { "text": "Entry 3", "img": AppIcons.info }]
                textRole: "text"
                Layout.preferredWidth: 200
            }
        }
        RowLayout {
            Button {
                style: ButtonStyle.main
                text: "Button"
            }
            Button {
                style: ButtonStyle.main
                text: "Capitals"
                capitalization: Font.AllUppercase
            }
            Button {
                id: tipButton

                style: ButtonStyle.secondary
                text: "Tool tip"
                hoverEnabled: true
                ToolTip {
                    visible: tipButton.hovered
                    delay: 1000
                    text: "A long tool tip that explains at length what this button would do if it did anything."
                }
            }
        }
        Carousel {
            itemsCount: 4
            itemsList: [
                Rectangle { color: "red"; width: 100; height: 40 },
                Rectangle { color: "green"; width: 100; height: 40 },
                Rectangle { color: "blue"; width: 100; height: 40 },
                Rectangle { color: "orange"; width: 100; height: 40 }
            ]
            Layout.preferredHeight: 60
            Layout.fillWidth: true
        }
        RowLayout {
            Text {
                text: "Plain text"
                font: Typography.p1
            }
            Text {
                text: "Stretched text"
                font: Typography.p1
                scaleLettersFactor: 2
            }
        }
        RowLayout {
            TextField { Layout.preferredWidth: 180 }
            TextField { Layout.preferredWidth: 180 }
            TextField { hidden: true; Layout.preferredWidth: 180 }
            TextField {
                validator: IntValidator {}
                Layout.preferredWidth: 180
            }
        }
        RowLayout {
            Repeater {
                model: 4
                DigitInput {}
            }
        }
        TabBar {
            model: ["A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R"]
            spacing: 10
            contentWidth: 400
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
