import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The top of the main layout's right column: the update banner, then the search bar beside the
// account area.
ColumnLayout {
    id: root

    required property var mainLayout
    readonly property alias searchBar: magicSearchBar
    readonly property alias settingsMenuButton: accountArea.settingsMenuButton

    spacing: 0

    UpdateBanner {
        Layout.fillWidth: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(32)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
        Layout.bottomMargin: visible ? Utils.getSizeWithScreenRatio(8) : 0
    }
    RowLayout {
        objectName: "topRow"
        spacing: Utils.getSizeWithScreenRatio(20)
        Layout.fillWidth: true
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(46)
        Layout.leftMargin: Utils.getSizeWithScreenRatio(32)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(32)

        MainSearchBar {
            id: magicSearchBar

            mainLayout: root.mainLayout
            Layout.fillWidth: true
        }
        AccountArea {
            id: accountArea

            mainLayout: root.mainLayout
        }
    }
}
