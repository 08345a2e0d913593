import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A column of content closed by a thin separator line.
ColumnLayout {
    id: root

    property alias content: contentLayout.data
    property alias contentLayout: contentLayout

    spacing: Utils.getSizeWithScreenRatio(15)

    ColumnLayout {
        id: contentLayout
        objectName: "contentLayout"
        spacing: Utils.getSizeWithScreenRatio(8)
    }
    Rectangle {
        objectName: "separator"
        color: DefaultStyle.main2_200
        Layout.fillWidth: true
        width: parent ? parent.width : 0
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(1)
    }
}
