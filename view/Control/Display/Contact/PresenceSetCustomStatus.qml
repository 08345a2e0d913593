import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The editor of the account's custom status note: a plain-text field held within the account's
// limit (a longer text, typed or pasted, is refused whole), its counter, and Save.
Column {
    id: root

    property var accountGui: null
    readonly property var core: accountGui && accountGui.core ? accountGui.core : null
    readonly property int maxLength: core ? core.maxPresenceNoteSize : 140
    readonly property alias field: statusMessage

    signal isSet()

    spacing: Utils.getSizeWithScreenRatio(20)

    Text {
        identityText: Utils.textOr(qsTr("contact_presence_button_set_custom_status_title"),
                                   "contact_presence_button_set_custom_status_title", "Set a custom status message")
        font.pixelSize: Typography.p2.pixelSize
        font.weight: Typography.p2.weight
        color: DefaultStyle.main2_600
    }
    Rectangle {
        width: root.width
        height: Utils.getSizeWithScreenRatio(150)
        color: "transparent"
        border.width: 1
        border.color: DefaultStyle.main1_500_main
        radius: Utils.getSizeWithScreenRatio(8)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Utils.getSizeWithScreenRatio(10)

            TextEdit {
                id: statusMessage

                property string previoustext: ""

                objectName: "presenceNoteField"
                Layout.fillWidth: true
                Layout.fillHeight: true
                activeFocusOnTab: false
                activeFocusOnPress: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p1.weight
                color: DefaultStyle.main2_500_main
                clip: true
                text: root.core ? root.core.presenceNote : ""
                Accessible.role: Accessible.EditableText
                Accessible.name: Utils.textOr(qsTr("presence_custom_status_accessible_name"), "presence_custom_status_accessible_name",
                                              "Status message")
                onTextChanged: {
                    if (text.length > root.maxLength) {
                        text = previoustext
                        cursorPosition = text.length
                    } else {
                        previoustext = text
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "presenceNoteCounter"
                Layout.alignment: Qt.AlignRight
                identityText: statusMessage.text.length + " / " + root.maxLength
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p1.weight
                color: DefaultStyle.main2_600
            }
        }
    }
    RowLayout {
        width: root.width
        spacing: Utils.getSizeWithScreenRatio(10)

        Item {
            Layout.fillWidth: true
        }
        SmallButton {
            objectName: "presenceNoteSave"
            style: ButtonStyle.secondary
            enabled: statusMessage.text.length > 0
            text: Utils.textOr(qsTr("contact_presence_button_save_custom_status"), "contact_presence_button_save_custom_status", "Save")
            Accessible.name: text
            onClicked: {
                if (root.core)
                    root.core.presenceNote = statusMessage.text
                root.isSet()
            }
        }
    }
}
