import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// PLACEHOLDER slot of the contact panels' frame, until the contact displays' ContactLayout lands
// with the same members (contact, bannerContent, button, content, secondLineContent,
// useVerticalLayout): the contact's avatar and the banner items beside it, the main button
// (under the banner when narrow), an own line for secondLineContent when narrow, and the body.
// The items given are laid out by their Layout properties.
ColumnLayout {
    id: root

    property var contact: null
    property alias bannerContent: bannerHolder.data
    property alias button: buttonHolder.data
    property alias content: contentHolder.data
    property alias secondLineContent: secondLineHolder.data
    readonly property bool useVerticalLayout: width < Utils.getSizeWithScreenRatio(756)

    spacing: Utils.getSizeWithScreenRatio(24)

    GridLayout {
        columns: root.useVerticalLayout ? 2 : 3
        columnSpacing: Utils.getSizeWithScreenRatio(18)
        rowSpacing: Utils.getSizeWithScreenRatio(16)
        Layout.fillWidth: true

        Avatar {
            objectName: "contactFrameAvatar"
            contact: root.contact
            displayNameVal: root.contact && root.contact.core ? root.contact.core.fullName : ""
            Layout.row: 0
            Layout.column: 0
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(100)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(100)
        }
        RowLayout {
            id: bannerHolder

            Layout.row: 0
            Layout.column: 1
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        RowLayout {
            id: buttonHolder

            Layout.row: root.useVerticalLayout ? 1 : 0
            Layout.column: root.useVerticalLayout ? 0 : 2
            Layout.columnSpan: root.useVerticalLayout ? 2 : 1
            Layout.alignment: root.useVerticalLayout ? Qt.AlignLeft : (Qt.AlignRight | Qt.AlignVCenter)
        }
    }
    Text {
        objectName: "contactFramePresenceNote"
        visible: text.length > 0
        text: root.contact && root.contact.core ? root.contact.core.presenceNote : ""
        textFormat: Text.PlainText
        color: DefaultStyle.main2_600
        wrapMode: Text.WordWrap
        font.pixelSize: Typography.p1.pixelSize
        Layout.fillWidth: true
    }
    RowLayout {
        id: secondLineHolder

        visible: root.useVerticalLayout
        Layout.fillWidth: true
    }
    ColumnLayout {
        id: contentHolder

        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
