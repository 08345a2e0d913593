import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The lock mark under a setting the administrator fixed.
RowLayout {
    readonly property string text: qsTr("Set by your administrator")

    objectName: "lockedSettingNote"
    spacing: Utils.getSizeWithScreenRatio(6)

    EffectImage {
        imageSource: AppIcons.lock
        colorizationColor: DefaultStyle.textSecondary
        Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
    }
    Text {
        text: parent.text
        font: Typography.p1s
        color: DefaultStyle.textSecondary
        Layout.fillWidth: true
    }
}
