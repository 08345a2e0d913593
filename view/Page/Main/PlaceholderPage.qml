import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// PLACEHOLDER frame of the screens still to come: the screen's title on the canvas, a line that
// says it is on its way, and a "Back" button for the screens that have a way back.
FocusScope {
    id: root

    property string title: ""
    property bool backVisible: false
    // The focus target for a keyboard user arriving on the page.
    readonly property alias backButton: back

    signal goBack()

    Rectangle {
        anchors.fill: parent
        color: DefaultStyle.surfaceCanvas
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Utils.getSizeWithScreenRatio(32)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(32)
        spacing: Utils.getSizeWithScreenRatio(16)

        RowLayout {
            spacing: Utils.getSizeWithScreenRatio(16)
            Layout.fillWidth: true

            MediumButton {
                id: back

                objectName: root.objectName + "BackButton"
                visible: root.backVisible
                text: "Back"
                style: ButtonStyle.secondary
                focus: root.backVisible
                Accessible.name: "Back"
                onClicked: root.goBack()
            }
            Text {
                objectName: "pageTitle"
                text: root.title
                color: DefaultStyle.textPrimary
                font.pixelSize: Typography.h3.pixelSize
                font.weight: Typography.h3.weight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: root.title
            }
        }
        Rectangle {
            color: DefaultStyle.hairline
            implicitHeight: 1
            Layout.fillWidth: true
        }
        Text {
            text: "This screen is on its way."
            color: DefaultStyle.textSecondary
            font.pixelSize: Typography.p1.pixelSize
            Layout.fillWidth: true
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
