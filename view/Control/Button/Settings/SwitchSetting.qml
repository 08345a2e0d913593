import QtQuick
import QtQuick as Quick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A settings row: title, optional subtitle and a switch bound to a named boolean property of an
// owner. Building the row writes nothing; from the user's first toggle on, the owner follows
// the switch.
RowLayout {
    id: root

    property string titleText: ""
    property string subTitleText: ""
    property string propertyName: ""
    property var propertyOwner
    property var propertyOwnerGui
    property alias checked: switchButton.checked
    // Fixed by the administrator: the switch shows the value, disabled, with the lock mark.
    property bool locked: false
    readonly property var target: propertyOwnerGui !== undefined && propertyOwnerGui !== null ? propertyOwnerGui.core : propertyOwner

    signal toggled

    spacing: Utils.getSizeWithScreenRatio(20)

    ColumnLayout {
        Layout.fillWidth: true
        Layout.minimumHeight: Utils.getSizeWithScreenRatio(32)
        spacing: Utils.getSizeWithScreenRatio(4)
        Text {
            objectName: "title"
            Layout.fillWidth: true
            text: root.titleText
            font: Typography.p2l
            wrapMode: Quick.Text.WordWrap
            color: DefaultStyle.textIvory
        }
        Text {
            objectName: "subTitle"
            Layout.fillWidth: true
            // Its own one-line width would otherwise size the row, and a row narrower than
            // that cut the explanation instead of wrapping it.
            Layout.preferredWidth: 1
            visible: root.subTitleText.length > 0
            text: root.subTitleText
            font: Typography.p1
            wrapMode: Quick.Text.WordWrap
            color: DefaultStyle.textSecondary
        }
        LockedSettingNote {
            visible: root.locked
            Layout.fillWidth: true
        }
    }
    Switch {
        id: switchButton
        objectName: "settingSwitch"
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        implicitHeight: Utils.getSizeWithScreenRatio(30)
        checked: root.target && root.propertyName !== "" ? root.target[root.propertyName] : false
        enabled: !root.locked
        Accessible.name: (root.subTitleText.length > 0 ? root.titleText + ", " + root.subTitleText : root.titleText)
                         + (root.locked ? ", " + qsTranslate("LockedSettingNote", "Set by your administrator") : "")
        onToggled: {
            writeBack.when = true
            root.toggled()
        }
    }
    Binding {
        id: writeBack
        target: root.target ?? null
        property: root.propertyName
        value: switchButton.checked
        when: false
    }
}
