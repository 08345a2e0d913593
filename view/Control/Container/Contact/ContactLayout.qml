import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The frame of a contact's details or editor: a banner with the avatar and the page's items,
// one main button and the contact's presence note over the page's body. Below 756 units of
// width the header is stacked and the page's second line shows under the banner.
ColumnLayout {
    id: root

    property var contact: null
    property alias button: mainButton
    property alias content: contentArea.data
    property alias bannerContent: bannerRow.data
    property alias secondLineContent: secondLine.data
    // Where Up from the main button goes (the page's last field), back to front; none: no move.
    property Item buttonUpTarget: null
    property real minimumWidthForSwitchintToRowLayout: 756
    // Follows the width after the layout pass that changed it: a switch made inside that pass
    // was dropped by the header's grid, which kept the stacked form on a wide frame.
    property bool useVerticalLayout: true

    function updateLayoutForm(): void {
        const vertical = width < minimumWidthForSwitchintToRowLayout
        if (vertical !== useVerticalLayout)
            useVerticalLayout = vertical
    }
    onWidthChanged: Qt.callLater(updateLayoutForm)
    onMinimumWidthForSwitchintToRowLayoutChanged: Qt.callLater(updateLayoutForm)
    Component.onCompleted: updateLayoutForm()
    readonly property string presenceNote: contact && contact.core ? (contact.core.presenceNote || "") : ""

    spacing: Utils.getSizeWithScreenRatio(30)

    GridLayout {
        objectName: "contactHeaderGrid"
        Layout.fillWidth: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(64)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(64)
        Layout.topMargin: Utils.getSizeWithScreenRatio(56)
        // Placed by row and column: wide, the banner and the button share the first row; narrow,
        // the banner, the second line and the button are stacked in one column.
        columns: root.useVerticalLayout ? 1 : 2
        columnSpacing: Utils.getSizeWithScreenRatio(49)
        rowSpacing: Utils.getSizeWithScreenRatio(27)

        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(16)
            Layout.row: 0
            Layout.column: 0
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(341)
            Layout.fillWidth: true

            Control.Control {
                id: banner

                objectName: "contactBanner"
                Layout.fillWidth: true
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(734)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(100)
                rightPadding: Utils.getSizeWithScreenRatio(21)
                // One card behind the avatar's right half and the banner's items.
                background: Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: avatar.width / 2
                    radius: Utils.getSizeWithScreenRatio(15)
                    color: DefaultStyle.surfaceCard
                    border.color: DefaultStyle.borderDefault
                    border.width: 1
                }
                contentItem: RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(32)

                    Avatar {
                        id: avatar

                        objectName: "contactHeaderAvatar"
                        contact: root.contact
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(100)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(100)
                    }
                    // The page's items, after the avatar.
                    RowLayout {
                        id: bannerRow

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        spacing: Utils.getSizeWithScreenRatio(32)
                    }
                }
            }
            PresenceNoteLayout {
                objectName: "stackedPresenceNote"
                visible: root.useVerticalLayout && root.presenceNote !== ""
                friendGui: root.contact
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(412)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(85)
            }
        }
        Item {
            id: secondLine

            objectName: "contactSecondLine"
            visible: root.useVerticalLayout
            Layout.row: 1
            Layout.column: 0
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
        MediumButton {
            id: mainButton

            Layout.row: root.useVerticalLayout ? 2 : 0
            Layout.column: root.useVerticalLayout ? 0 : 1
            Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
            style: ButtonStyle.main
            Keys.onUpPressed: event => {
                if (!root.buttonUpTarget)
                    return
                root.buttonUpTarget.forceActiveFocus(Qt.BacktabFocusReason)
                event.accepted = true
            }
        }
    }
    Rectangle {
        objectName: "presenceNoteStrip"
        visible: !root.useVerticalLayout && root.contact !== null && root.presenceNote !== ""
        Layout.fillWidth: true
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(79)
        color: "transparent"

        PresenceNoteLayout {
            objectName: "rowPresenceNote"
            anchors.centerIn: parent
            width: Utils.getSizeWithScreenRatio(412)
            height: Utils.getSizeWithScreenRatio(85)
            friendGui: root.contact
        }
    }
    StackLayout {
        id: contentArea

        objectName: "contactContent"
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(64)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(64)
        Layout.bottomMargin: Utils.getSizeWithScreenRatio(53)
        Layout.topMargin: root.useVerticalLayout ? 0 : Utils.getSizeWithScreenRatio(30)
    }
}
