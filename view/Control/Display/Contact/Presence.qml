import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The presence picker's list: the five statuses, the way back to the automatic status while
// one is chosen, and the custom note with Set, Edit and Delete.
ColumnLayout {
    id: root

    property var accountGui: null
    readonly property var core: accountGui && accountGui.core ? accountGui.core : null
    readonly property string note: core ? (core.presenceNote || "") : ""

    signal setCustomStatusClicked()
    signal isSet()

    spacing: Utils.getSizeWithScreenRatio(8)

    Repeater {
        model: [TavrelEnums.Presence.Online, TavrelEnums.Presence.Away, TavrelEnums.Presence.Busy,
                TavrelEnums.Presence.DoNotDisturb, TavrelEnums.Presence.Offline]

        delegate: PresenceStatusItem {
            required property int modelData

            objectName: "presenceStatusItem" + modelData
            Layout.fillWidth: true
            accountGui: root.accountGui
            presence: modelData
            onClick: root.isSet()
        }
    }
    RowLayout {
        objectName: "presenceResetRow"
        visible: root.core !== null && root.core.explicitPresence !== TavrelEnums.Presence.Undefined
        Layout.fillWidth: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(3)
        Layout.bottomMargin: Utils.getSizeWithScreenRatio(3)

        Text {
            identityText: Utils.textOr(qsTr("contact_presence_reset_status"), "contact_presence_reset_status", "Reset status")
            font.pixelSize: Typography.p1.pixelSize
            font.weight: Typography.p1.weight
            color: DefaultStyle.main2_600
        }
        Item {
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "presenceResetButton"
            style: ButtonStyle.noBackground
            icon.source: AppIcons.reloadArrow
            icon.width: Utils.getSizeWithScreenRatio(17)
            icon.height: Utils.getSizeWithScreenRatio(17)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
            Accessible.name: Utils.textOr(qsTr("presence_reset_accessible_name"), "presence_reset_accessible_name", "Back to automatic status")
            onClicked: root.core.resetToAutomaticPresence()
        }
    }
    HorizontalBar {
        Layout.fillWidth: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(8)
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Utils.getSizeWithScreenRatio(19)

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(3)
            spacing: Utils.getSizeWithScreenRatio(10)

            Text {
                objectName: "presenceNoteShown"
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(root.note === "" ? 175 : 230)
                wrapMode: Text.WordWrap
                identityText: root.note !== "" ? root.note
                                               : Utils.textOr(qsTr("contact_presence_custom_status"), "contact_presence_custom_status", "Custom status")
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p1.weight
                color: DefaultStyle.main2_600
            }
            Item {
                Layout.fillWidth: true
            }
            SmallButton {
                objectName: "presenceNoteSet"
                visible: root.note === ""
                style: ButtonStyle.secondary
                text: Utils.textOr(qsTr("contact_presence_button_set_custom_status"), "contact_presence_button_set_custom_status", "Set")
                Accessible.name: text
                onClicked: root.setCustomStatusClicked()
            }
        }
        RowLayout {
            visible: root.note !== ""
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(10)

            Item {
                Layout.fillWidth: true
            }
            SmallButton {
                objectName: "presenceNoteEdit"
                style: ButtonStyle.secondary
                text: Utils.textOr(qsTr("contact_presence_button_edit_custom_status"), "contact_presence_button_edit_custom_status", "Edit")
                Accessible.name: text
                onClicked: root.setCustomStatusClicked()
            }
            SmallButton {
                objectName: "presenceNoteDelete"
                style: ButtonStyle.secondary
                text: Utils.textOr(qsTr("contact_presence_button_delete_custom_status"), "contact_presence_button_delete_custom_status", "Delete")
                Accessible.name: text
                onClicked: root.core.presenceNote = ""
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
