import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The dial pad in a non-modal card over the bottom of a panel. It only relays: its owner enters
// the key texts, removes characters and places the call. A text field that keeps the keyboard
// focus hands numeric-keypad keys in through keyPadKeyPressed.
Control.Popup {
    id: root

    property bool closeButtonVisible: true
    property bool roundedBottom: false
    property bool lastRowVisible: true
    readonly property alias numericPad: numPad

    signal buttonPressed(string text)
    signal launchCall()
    signal wipe()
    signal keyPadKeyPressed(var event)

    objectName: "numericPadPopup"
    modal: false
    focus: true
    closePolicy: Control.Popup.CloseOnEscape
    padding: Utils.getSizeWithScreenRatio(10)

    onKeyPadKeyPressed: event => numPad.handleKeyPadEvent(event)
    onOpened: {
        const reason = FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason : Qt.OtherFocusReason
        const first = numPad.firstKey()
        if (first)
            first.forceActiveFocus(reason)
        else
            numPad.forceActiveFocus(reason)
    }

    background: Item {
        anchors.fill: parent

        DropShadow {
            source: card
            anchors.fill: card
            color: DefaultStyle.grey_1000
            opacity: 0.1
            radius: 8
            samples: 17
        }
        Rectangle {
            id: card

            objectName: "numericPadCard"
            anchors.fill: parent
            color: DefaultStyle.surfaceCard
            border.color: DefaultStyle.borderDefault
            border.width: DefaultStyle.hairlineWidth
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)

            // Squares the bottom corners of a card that stands on its panel's bottom edge.
            Rectangle {
                visible: !root.roundedBottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.radius
                color: parent.color
                border.color: parent.border.color
                border.width: parent.border.width
            }
            Rectangle {
                visible: !root.roundedBottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: parent.border.width
                anchors.rightMargin: parent.border.width
                y: parent.height - parent.radius - parent.border.width
                height: parent.border.width * 2
                color: parent.color
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: numPad.forceActiveFocus()
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: Utils.textOr(qsTr("numeric_pad_accessible_name"), "numeric_pad_accessible_name", "Numeric Pad")

        BigButton {
            objectName: "numericPadCloseButton"
            visible: root.closeButtonVisible
            Layout.alignment: Qt.AlignRight
            style: ButtonStyle.noBackground
            icon.source: AppIcons.closeX
            icon.width: Utils.getSizeWithScreenRatio(24)
            icon.height: Utils.getSizeWithScreenRatio(24)
            Accessible.name: Utils.textOr(qsTr("close_numeric_pad_accessible_name"), "close_numeric_pad_accessible_name",
                                          "Close numeric pad")
            onClicked: root.close()
        }
        NumericPad {
            id: numPad

            lastRowVisible: root.lastRowVisible
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: Utils.getSizeWithScreenRatio(5)
            onButtonPressed: text => root.buttonPressed(text)
            onLaunchCall: root.launchCall()
            onWipe: root.wipe()
        }
    }
}
