import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The frame of the conversation side panel's contents: a title row with a back button, an
// optional tab bar and list, then the items its user appends. Back only asks; the user decides.
ColumnLayout {
    id: root

    property string title: ""
    property var chatMessageGui: null
    property var tabbarModel: undefined
    property var listModel: undefined
    property bool showTitle: true
    property alias tabbar: tabbar
    property alias listView: listView
    default property alias content: contentColumn.data

    signal goBackRequested()

    spacing: Utils.getSizeWithScreenRatio(25)

    RowLayout {
        visible: root.showTitle
        Layout.fillWidth: true
        spacing: Utils.getSizeWithScreenRatio(5)

        BigButton {
            objectName: "messageInfosBackButton"
            style: ButtonStyle.noBackground
            icon.source: AppIcons.leftArrow
            Accessible.name: Utils.textOr(qsTr("panel_back_accessible_name"), "panel_back_accessible_name", "Back")
            onClicked: root.goBackRequested()
        }
        Text {
            objectName: "messageInfosTitle"
            Layout.fillWidth: true
            text: root.title
            font: Typography.h4
            color: DefaultStyle.main2_600
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.Heading
            Accessible.name: root.title
        }
    }
    ColumnLayout {
        id: contentColumn

        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
        spacing: Utils.getSizeWithScreenRatio(21)

        TabBar {
            id: tabbar

            objectName: "messageInfosTabBar"
            visible: root.tabbarModel !== undefined
            Layout.fillWidth: true
            model: root.tabbarModel !== undefined ? root.tabbarModel : []
            pixelSize: Typography.h4.pixelSize
            textWeight: Typography.h4.weight
            spacing: Utils.getSizeWithScreenRatio(10)
        }
        ListView {
            id: listView

            objectName: "messageInfosList"
            visible: root.listModel !== undefined
            Layout.fillWidth: true
            Layout.fillHeight: visible
            clip: true
            spacing: Utils.getSizeWithScreenRatio(11)
            model: root.listModel !== undefined ? root.listModel : null
        }
    }
}
