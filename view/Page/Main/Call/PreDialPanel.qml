import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// PLACEHOLDER of the call-centre panels' pre-dial card: the number the pre-dial object shows and
// whether its context is loading. It takes no input; hidden, it takes no room.
RoundedPane {
    id: root

    property var core: null
    property color surfaceCardColor: DefaultStyle.surfaceCard
    property color surfaceControlColor: DefaultStyle.surfaceControl
    property color textPrimaryColor: DefaultStyle.textPrimary
    property color textSecondaryColor: DefaultStyle.textSecondary
    property color borderColor: DefaultStyle.borderDefault
    property color badColor: DefaultStyle.danger_500_main
    readonly property bool active: !!core && !!core.number && core.number !== ""

    objectName: "preDialPanel"
    visible: active
    height: visible ? implicitHeight : 0
    backgroundColor: surfaceCardColor
    contentItem: ColumnLayout {
        spacing: Utils.getSizeWithScreenRatio(4)

        Text {
            identityText: "Before you dial"
            color: root.textSecondaryColor
            font.pixelSize: Typography.eyebrow.pixelSize
            font.weight: Typography.eyebrow.weight
        }
        Text {
            objectName: "preDialPanelNumber"
            Layout.fillWidth: true
            identityText: root.core ? UtilsCpp.maskPhone(root.core.number, SettingsCpp.privacyMode) : ""
            color: root.textPrimaryColor
            font.family: DefaultStyle.monoFont
            font.pixelSize: Typography.p1.pixelSize
        }
        Text {
            Layout.fillWidth: true
            identityText: root.core && root.core.loading ? "Looking the number up…" : "No more is known about this number."
            color: root.textSecondaryColor
            font.pixelSize: Typography.p2.pixelSize
        }
    }
}
