import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The choice among a contact's addresses, for the contact actions of a window: a click, or
// Return, Enter or Space on the current row, emits addressChosen; the close button chooses
// nothing.
Popup {
    id: addressChooserPopup

    property var contact: null

    signal addressChosen(string address)

    objectName: "addressChooserPopup"
    modal: true
    anchors.centerIn: parent
    width: Utils.getSizeWithScreenRatio(370)
    leftPadding: Utils.getSizeWithScreenRatio(15)
    rightPadding: Utils.getSizeWithScreenRatio(15)
    topPadding: Utils.getSizeWithScreenRatio(20)
    bottomPadding: Utils.getSizeWithScreenRatio(25)
    underlineColor: DefaultStyle.hairline

    contentItem: ColumnLayout {
        spacing: Utils.getSizeWithScreenRatio(16)

        RowLayout {
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(5)

            Text {
                Layout.fillWidth: true
                identityText: Utils.textOr(qsTr("contact_dialog_pick_number_title"), "contact_dialog_pick_number_title", "Choose a number")
                font: Typography.h4
                color: DefaultStyle.main2_900
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
            RoundButton {
                objectName: "addressChooserCloseButton"
                style: ButtonStyle.noBackground
                icon.source: AppIcons.closeX
                Accessible.name: Utils.textOr(qsTr("close_accessible_name"), "close_accessible_name", "Close")
                onClicked: addressChooserPopup.close()
            }
        }

        ListView {
            id: addressList

            objectName: "addressList"
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            interactive: false
            spacing: Utils.getSizeWithScreenRatio(10)
            model: addressChooserPopup.contact && addressChooserPopup.contact.core
                   ? (addressChooserPopup.contact.core.allAddresses || []) : []
            currentIndex: activeFocus ? 0 : -1
            focus: true
            activeFocusOnTab: true
            keyNavigationEnabled: true

            onVisibleChanged: {
                if (visible)
                    forceActiveFocus()
            }
            onActiveFocusChanged: {
                if (activeFocus)
                    currentIndex = 0
            }
            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                        && currentIndex >= 0) {
                    event.accepted = true
                    addressChooserPopup.addressChosen(model[currentIndex].address)
                }
            }

            delegate: Item {
                id: row

                required property var modelData
                required property int index

                width: addressList.width
                height: Utils.getSizeWithScreenRatio(56)

                Rectangle {
                    anchors.fill: parent
                    radius: Utils.getSizeWithScreenRatio(8)
                    opacity: 0.7
                    visible: row.ListView.isCurrentItem || rowArea.containsMouse
                    color: row.ListView.isCurrentItem ? DefaultStyle.main2_200 : DefaultStyle.main2_100
                }
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.leftMargin: Utils.getSizeWithScreenRatio(5)
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Utils.getSizeWithScreenRatio(7)

                    Text {
                        Layout.fillWidth: true
                        identityText: (row.modelData.label || "") + " :"
                        font: Typography.p2
                    }
                    Text {
                        Layout.fillWidth: true
                        privacySensitive: true
                        identityText: Utils.storedAddressText(UtilsCpp.formatRemoteParty(row.modelData.address), row.modelData.address)
                        font: Typography.p1
                        color: DefaultStyle.main2_900
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: Utils.getSizeWithScreenRatio(1)
                    color: DefaultStyle.main2_200
                    visible: row.index < addressList.count - 1
                }
                MouseArea {
                    id: rowArea

                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: addressChooserPopup.addressChosen(row.modelData.address)
                }
            }
        }
    }
}
