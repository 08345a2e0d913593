import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import AnnouncerCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The toast that reports the outcome of an action near the bottom right corner of its window.
// It closes 5000 ms after it is shown unless the pointer rests on it; opened while the
// application or its window is inactive it neither announces nor counts down until both are
// active. The host window stacks its toasts, sets their index and renumbers them on closePopup.
Popup {
    id: root

    property bool isSuccess: true
    property string title: ""
    property string description: ""
    property int index: 0
    // Title and description without tags, trimmed, the empty ones dropped, joined with ", ".
    // Title and description as words, without the markup they are drawn with.
    function plainOf(part: string): string {
        return part === "" ? "" : part.replace(/<[^>]*>/g, "").trim()
    }
    property string accessibleMessage: [title, description]
        .map(part => plainOf(part))
        .filter(part => part !== "")
        .join(", ")
    property bool announcementPending: false

    signal closePopup(int index)

    function announceMessage(): void {
        if (accessibleMessage !== "")
            AnnouncerCpp.announce(contentRow, accessibleMessage, isSuccess ? AnnouncerCpp.Polite : AnnouncerCpp.Assertive)
    }
    function canAnnounce(): bool {
        const window = contentRow.Window.window
        return Qt.application.state === Qt.ApplicationActive && (!window || window.active)
    }
    function announceWhenActive(): void {
        if (!announcementPending || !canAnnounce())
            return
        announcementPending = false
        if (!hovered)
            autoClosePopup.restart()
        Qt.callLater(announceMessage)
    }

    closePolicy: Control.Popup.NoAutoClose
    x: parent ? parent.x + parent.width - width : 0
    rightMargin: Utils.getSizeWithScreenRatio(20)
    bottomMargin: Utils.getSizeWithScreenRatio(20)
    // Set, so that the popup pushes a toast placed across the top edge down rather than shrink it.
    topMargin: Utils.getSizeWithScreenRatio(20)
    padding: Utils.getSizeWithScreenRatio(20)
    underlineColor: isSuccess ? DefaultStyle.success_500_main : DefaultStyle.danger_500_main
    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg ?? 12)
    focus: true

    onAboutToShow: autoClosePopup.restart()
    onOpened: {
        if (canAnnounce()) {
            announceMessage()
        } else {
            announcementPending = true
            autoClosePopup.stop()
        }
    }
    onHoveredChanged: {
        if (hovered)
            autoClosePopup.stop()
        else if (!announcementPending)
            autoClosePopup.restart()
    }
    onClosed: {
        announcementPending = false
        closePopup(index)
    }

    Timer {
        id: autoClosePopup
        objectName: "autoClosePopup"
        interval: 5000
        repeat: false
        onTriggered: root.close()
    }
    Connections {
        target: contentRow.Window.window
        enabled: root.announcementPending
        function onActiveChanged() {
            root.announceWhenActive()
        }
    }
    Connections {
        target: Qt.application
        enabled: root.announcementPending
        function onStateChanged() {
            root.announceWhenActive()
        }
    }

    contentItem: RowLayout {
        id: contentRow
        objectName: "toastContent"
        spacing: Utils.getSizeWithScreenRatio(24)
        focus: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.accessibleMessage
        Keys.onEscapePressed: event => {
            root.close()
            event.accepted = true
        }

        EffectImage {
            objectName: "faceIcon"
            imageSource: root.isSuccess ? AppIcons.smiley : AppIcons.smileySad
            colorizationColor: root.isSuccess ? DefaultStyle.success_500_main : DefaultStyle.danger_500_main
            width: Utils.getSizeWithScreenRatio(32)
            height: Utils.getSizeWithScreenRatio(32)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
        }
        Rectangle {
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(1)
            Layout.preferredHeight: contentRow.height
            color: DefaultStyle.main2_200
        }
        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(2)
            RowLayout {
                spacing: 0
                Layout.fillWidth: true
                Text {
                    objectName: "toastTitle"
                    Layout.fillWidth: true
                    text: Utils.richTextWithLinkColor(root.title, DefaultStyle.linkColor)
                    textFormat: Quick.Text.RichText
                    Accessible.name: root.plainOf(root.title)
                    color: root.isSuccess ? DefaultStyle.success_500_main : DefaultStyle.danger_500_main
                    font.pixelSize: Typography.h4.pixelSize
                    font.weight: Typography.h4.weight
                }
                Button {
                    id: closeButton
                    objectName: "toastCloseButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.closeX
                    icon.width: Utils.getSizeWithScreenRatio(20)
                    icon.height: Utils.getSizeWithScreenRatio(20)
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                    Layout.alignment: Qt.AlignTop | Qt.AlignRight
                    padding: 0
                    visible: root.hovered || hovered
                    Accessible.name: Utils.textOr(qsTr("close_accessible_name"), "close_accessible_name", "Close")
                    onClicked: root.close()
                }
            }
            Text {
                objectName: "toastDescription"
                Layout.fillWidth: true
                Layout.maximumWidth: Utils.getSizeWithScreenRatio(300)
                Layout.alignment: Qt.AlignHCenter
                text: Utils.richTextWithLinkColor(root.description, DefaultStyle.linkColor)
                textFormat: Quick.Text.RichText
                Accessible.name: root.plainOf(root.description)
                wrapMode: Quick.Text.WordWrap
                color: DefaultStyle.textIvory
                font.pixelSize: Typography.p3.pixelSize
                font.weight: Typography.p3.weight
                // Only web, mail, phone and SIP links leave the application.
                onLinkActivated: link => UtilsCpp.openExternalLink(link)
            }
        }
    }
}
