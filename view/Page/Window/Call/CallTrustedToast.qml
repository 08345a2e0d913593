import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import AnnouncerCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// "Device trusted": slides down from above the window's top edge when a ZRTP code is verified,
// is announced once fully in, and slides back out 4000 ms after it was opened.
Control.Control {
    id: root

    function open(): void {
        if (mainWindow.isConference)
            return
        y = mainWindow.headerItem.height / 2
        autoCloseZrtpToast.restart()
    }

    objectName: "zrtpValidationToast"
    anchors.horizontalCenter: parent.horizontalCenter
    y: -2 * height
    topPadding: Utils.getSizeWithScreenRatio(8)
    bottomPadding: Utils.getSizeWithScreenRatio(8)
    leftPadding: Utils.getSizeWithScreenRatio(50)
    rightPadding: Utils.getSizeWithScreenRatio(50)

    Behavior on y {
        NumberAnimation {
            id: slide

            duration: 1000
            onRunningChanged: {
                if (!running && root.y >= 0) {
                    const focused = mainWindow.activeFocusItem
                    AnnouncerCpp.announce(focused ? focused : toastText, toastText.text, AnnouncerCpp.Assertive)
                }
            }
        }
    }
    Timer {
        id: autoCloseZrtpToast

        interval: 4000
        onTriggered: root.y = -2 * root.height
    }
    background: Rectangle {
        color: DefaultStyle.grey_0
        border.width: Utils.getSizeWithScreenRatio(1)
        border.color: DefaultStyle.info_500_main
        radius: Utils.getSizeWithScreenRatio(50)
    }
    contentItem: RowLayout {
        EffectImage {
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
            imageSource: AppIcons.trusted
        }
        Text {
            id: toastText

            text: Utils.textOr(qsTr("call_can_be_trusted_toast"), "call_can_be_trusted_toast", "Device trusted")
            color: DefaultStyle.info_500_main
            font.pixelSize: Utils.getSizeWithScreenRatio(14)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
