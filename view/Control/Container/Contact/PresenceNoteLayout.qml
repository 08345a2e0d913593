import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The framed card with a contact's custom presence message under "Custom message". Its holder
// decides when it shows; the note is the contact's text, shown as written.
Rectangle {
    id: root

    property var friendGui: null

    color: DefaultStyle.grey_0
    radius: Utils.getSizeWithScreenRatio(20)
    border.width: Utils.getSizeWithScreenRatio(2)
    border.color: DefaultStyle.main2_200

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(16)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Utils.getSizeWithScreenRatio(8)

        RowLayout {
            spacing: Utils.getSizeWithScreenRatio(6)

            EffectImage {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(17)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(17)
                imageSource: AppIcons.presenceNote
                colorizationColor: DefaultStyle.main2_600
            }
            Text {
                objectName: "presenceNoteTitle"
                identityText: Utils.textOr(qsTr("contact_presence_note_title"), "contact_presence_note_title", "Custom message")
                font.pixelSize: Typography.p2.pixelSize
                font.weight: Typography.p2.weight
                color: DefaultStyle.main2_600
            }
        }
        Text {
            objectName: "presenceNoteText"
            Layout.fillWidth: true
            identityText: root.friendGui && root.friendGui.core ? (root.friendGui.core.presenceNote || "") : ""
            font.pixelSize: Typography.p3.pixelSize
            font.weight: Typography.p3.weight
            color: DefaultStyle.main2_500_main
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
        }
    }
}
