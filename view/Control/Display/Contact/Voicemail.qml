import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The voicemail button with its message-waiting badge: the count ("99+" from 100 on) while
// messages wait, a dot with a bell when they wait without a count.
Item {
    id: root

    property int voicemailCount: 0
    property bool showMwi: false
    property real scaleFactor: 1.0
    readonly property alias button: iconButton

    signal clicked()

    implicitWidth: Utils.getSizeWithScreenRatio(42 * scaleFactor)
    implicitHeight: Utils.getSizeWithScreenRatio(36 * scaleFactor)

    IconButton {
        id: iconButton

        objectName: "voicemailButton"
        anchors.fill: parent
        icon.source: AppIcons.voicemail
        icon.width: Utils.getSizeWithScreenRatio(24 * root.scaleFactor)
        icon.height: Utils.getSizeWithScreenRatio(24 * root.scaleFactor)
        style: ButtonStyle.noBackground
        Accessible.name: Utils.textOr(qsTr("voicemail_accessible_name"), "voicemail_accessible_name", "Voicemail")
        onClicked: root.clicked()
    }
    Rectangle {
        objectName: "voicemailBadge"
        visible: root.showMwi
        anchors.top: parent.top
        anchors.right: parent.right
        height: Utils.getSizeWithScreenRatio(14)
        width: root.voicemailCount > 0 ? Math.max(height, countText.implicitWidth + height / 2) : height
        radius: height / 2
        color: DefaultStyle.danger_500_main

        Text {
            id: countText

            anchors.centerIn: parent
            visible: root.voicemailCount > 0
            text: root.voicemailCount > 99 ? "99+" : String(root.voicemailCount)
            color: DefaultStyle.main2_900
            font.pixelSize: Utils.getSizeWithScreenRatio(10)
        }
        EffectImage {
            anchors.centerIn: parent
            visible: root.voicemailCount <= 0
            width: parent.height * 0.7
            height: width
            imageSource: AppIcons.bell
            colorizationColor: DefaultStyle.main2_900
        }
    }
}
