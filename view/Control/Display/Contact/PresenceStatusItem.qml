import QtQuick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// One status row of the presence picker: a click asks the account for that status, which it
// then keeps as the user's explicit choice.
IconLabelButton {
    id: root

    property var accountGui: null
    property int presence: TavrelEnums.Presence.Online
    readonly property color rowColor: UtilsCpp.getPresenceColor(presence)
    readonly property color rowBackground: UtilsCpp.getPresenceBackgroundColor(presence)

    signal click()

    height: Utils.getSizeWithScreenRatio(22)
    implicitHeight: Utils.getSizeWithScreenRatio(22)
    radius: Utils.getSizeWithScreenRatio(5)
    padding: 0
    shadowEnabled: false
    text: UtilsCpp.getPresenceStatus(presence)
    icon.source: UtilsCpp.getPresenceIcon(presence)
    icon.width: Utils.getSizeWithScreenRatio(11)
    icon.height: Utils.getSizeWithScreenRatio(11)
    // The presence icons are glyphs: tinted with the row's colour.
    contentImageColor: rowColor
    hoveredImageColor: rowColor
    pressedImageColor: rowColor
    textColor: rowColor
    hoveredTextColor: rowColor
    pressedTextColor: rowColor
    textSize: Typography.p1.pixelSize
    textWeight: Typography.p1.weight
    color: "#00000000"
    hoveredColor: rowBackground
    pressedColor: rowBackground
    Accessible.name: text
    onClicked: {
        if (accountGui && accountGui.core)
            accountGui.core.presence = presence
        root.click()
    }
}
