import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The country calling-code picker over the SDK's dial plans: closed, the chosen flag and
// "+code" (masked in privacy mode); open, every plan as flag, country and code. Until a row is
// clicked the selection follows defaultCallingCode, the first row when no plan has that code.
Control.ComboBox {
    id: root

    property string defaultCallingCode: ""
    property bool enableBackgroundColors: false
    property bool keyboardFocus: FocusHelper.keyboardFocus
    property color keyboardFocusedBorderColor: DefaultStyle.main2_900
    property real borderWidth: Utils.getSizeWithScreenRatio(1)
    property real keyboardFocusedBorderWidth: Utils.getSizeWithScreenRatio(3)
    property color indicatorColor: DefaultStyle.main2_600
    // The selected calling code, digits without "+"; empty while nothing is selected.
    readonly property string text: selectedNumber ? selectedNumber.countryCallingCode : ""

    readonly property var selectedNumber: currentIndex >= 0 ? phoneNumberModel.getAt(currentIndex) : undefined

    onKeyboardFocusChanged: console.debug("keyboard focus combobox", keyboardFocus)

    model: PhoneNumberProxy {
        id: phoneNumberModel
    }
    // Cleared for good by a click on a row, which assigns currentIndex.
    currentIndex: phoneNumberModel.count > 0
                  ? Math.max(0, phoneNumberModel.findIndexByCountryCallingCode(root.defaultCallingCode))
                  : -1

    background: Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: Utils.getSizeWithScreenRatio(63)
        color: root.enableBackgroundColors ? DefaultStyle.grey_100 : "transparent"
        border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
        border.color: root.keyboardFocus ? root.keyboardFocusedBorderColor
                                         : !root.enableBackgroundColors ? "transparent"
                                                                        : root.activeFocus ? DefaultStyle.main1_500_main
                                                                                           : DefaultStyle.grey_200
    }

    contentItem: RowLayout {
        spacing: 0
        Text {
            objectName: "shownFlag"
            visible: text !== ""
            Layout.alignment: Qt.AlignVCenter
            text: root.selectedNumber ? root.selectedNumber.flag : ""
            font.family: DefaultStyle.flagFont
            font.pixelSize: Utils.getSizeWithScreenRatio(21)
            wrapMode: Quick.Text.NoWrap
        }
        Text {
            objectName: "shownCode"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.selectedNumber ? UtilsCpp.maskPhone("+" + root.selectedNumber.countryCallingCode,
                                                           SettingsCpp.privacyMode) : ""
            font.family: Typography.p1.family
            font.pixelSize: Typography.p1.pixelSize
            font.weight: Typography.p1.weight
            color: DefaultStyle.main2_600
            wrapMode: Quick.Text.NoWrap
            elide: Quick.Text.ElideRight
        }
    }

    indicator: EffectImage {
        objectName: "arrow"
        z: 1
        width: Utils.getSizeWithScreenRatio(15)
        height: Utils.getSizeWithScreenRatio(15)
        anchors.right: root.right
        anchors.rightMargin: Utils.getSizeWithScreenRatio(15)
        anchors.verticalCenter: root.verticalCenter
        imageSource: AppIcons.downArrow
        colorizationColor: root.indicatorColor
    }

    popup: Control.Popup {
        y: root.height - 1
        width: Utils.getSizeWithScreenRatio(311)
        height: Utils.getSizeWithScreenRatio(250)
        onOpened: listView.positionViewAtIndex(listView.currentIndex, ListView.Center)

        background: Item {
            Rectangle {
                id: popupBackground
                anchors.fill: parent
                color: DefaultStyle.grey_100
                radius: Utils.getSizeWithScreenRatio(15)
            }
            DropShadow {
                anchors.fill: popupBackground
                source: popupBackground
                color: DefaultStyle.grey_1000
                radius: 8
                samples: 17
                opacity: 0.1
            }
        }

        contentItem: ListView {
            id: listView
            objectName: "list"
            clip: true
            // A model of its own over the same plans in the same order: its rows are the
            // control's rows.
            model: PhoneNumberProxy {}
            currentIndex: root.highlightedIndex >= 0 ? root.highlightedIndex : 0
            spacing: Utils.getSizeWithScreenRatio(10)
            maximumFlickVelocity: 1500
            keyNavigationEnabled: true
            keyNavigationWraps: true
            Control.ScrollIndicator.vertical: Control.ScrollIndicator {}
            highlight: Rectangle {
                width: listView.width
                color: DefaultStyle.main2_300
            }

            delegate: Item {
                id: row
                required property int index
                readonly property var number: listView.model.getAt(index)
                objectName: "row" + index
                width: listView.width
                height: rowContent.implicitHeight

                RowLayout {
                    id: rowContent
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: Utils.getSizeWithScreenRatio(20)
                    spacing: Utils.getSizeWithScreenRatio(5)
                    Text {
                        visible: text !== ""
                        text: row.number ? row.number.flag : ""
                        font.family: DefaultStyle.flagFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(28)
                        wrapMode: Quick.Text.NoWrap
                    }
                    Text {
                        objectName: "rowCountry"
                        text: row.number ? row.number.country : ""
                        font.pixelSize: Typography.p1.pixelSize
                        font.weight: Typography.p1.weight
                        color: DefaultStyle.main2_500_main
                        wrapMode: Quick.Text.NoWrap
                        elide: Quick.Text.ElideRight
                    }
                    Rectangle {
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(1)
                        Layout.preferredHeight: root.height / 2
                        color: DefaultStyle.main2_500_main
                    }
                    Text {
                        objectName: "rowCode"
                        // Never masked: the list is where the user reads the codes.
                        text: row.number ? "+" + row.number.countryCallingCode : ""
                        font.pixelSize: Typography.p1.pixelSize
                        font.weight: Typography.p1.weight
                        color: DefaultStyle.main2_500_main
                        wrapMode: Quick.Text.NoWrap
                        elide: Quick.Text.ElideRight
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    visible: mouseArea.containsMouse
                    color: DefaultStyle.main2_500_main
                    opacity: 0.1
                    radius: Utils.getSizeWithScreenRatio(15)
                }
                MouseArea {
                    id: mouseArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        root.currentIndex = row.index
                        root.popup.close()
                    }
                }
            }
        }
    }
}
