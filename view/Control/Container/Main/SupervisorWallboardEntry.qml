import QtQuick
import RoleCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The options-menu entry of team leads and supervisors that asks for the wallboard; what opening
// it means is its user's.
IconLabelButton {
    signal openWallboardRequested()

    objectName: "supervisorMenuButton"
    text: "Supervisor wallboard"
    icon.source: AppIcons.usersThree
    icon.width: Utils.getSizeWithScreenRatio(32)
    icon.height: Utils.getSizeWithScreenRatio(32)
    visible: RoleCpp.wallboardVisible
    Accessible.name: text
    onClicked: openWallboardRequested()
}
