import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The dial pad: twelve telephone keys and an optional row of Call and erase. It holds no number:
// every key, long press and numeric-keypad key becomes buttonPressed(text), wipe() or
// launchCall(), and the field that owns the number acts on them.
FocusScope {
    id: root

    property bool lastRowVisible: true

    signal buttonPressed(string text)
    signal launchCall()
    signal wipe()

    function firstKey(): var {
        return numPadGrid.getButtonAt(0)
    }
    function keypadKeyPressedAtIndex(index: int): void {
        const button = numPadGrid.getButtonAt(index)
        if (!button)
            return
        button.shadowEnabled = true
        button.clicked()
        removeButtonsShadow.restart()
    }
    function handleKeyPadEvent(event: var): void {
        if (event.key >= Qt.Key_1 && event.key <= Qt.Key_9) {
            keypadKeyPressedAtIndex(event.key - Qt.Key_1)
            event.accepted = true
        }
        if (event.key === Qt.Key_0) {
            keypadKeyPressedAtIndex(10)
            event.accepted = true
        }
        if (event.key === Qt.Key_Asterisk) {
            keypadKeyPressedAtIndex(9)
            event.accepted = true
        }
        if (event.key === Qt.Key_Plus) {
            root.buttonPressed("+")
            event.accepted = true
        }
        if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
            root.launchCall()
            event.accepted = true
        }
    }

    implicitWidth: numPadGrid.implicitWidth
    implicitHeight: numPadGrid.implicitHeight
    // After every frame with changed items (a cursor's blink) Qt Quick looks for what the
    // pointer hovers by asking every hover-enabled item on the way until one holds it; a clip
    // lets that look pass the pad and its keys while the pointer is elsewhere. Only where the
    // keys' press shadows, which reach past the pad, are not drawn: on the software scene graph.
    clip: GraphicsInfo.api === GraphicsInfo.Software
    Accessible.role: Accessible.Grouping

    Keys.onPressed: event => {
        event.accepted = false
        if ((event.modifiers & Qt.KeypadModifier) || event.key === Qt.Key_Return)
            root.handleKeyPadEvent(event)
        if (event.key === Qt.Key_Backspace) {
            root.wipe()
            event.accepted = true
        }
    }

    Timer {
        id: removeButtonsShadow

        interval: 250
        repeat: false
        onTriggered: {
            for (let i = 0; i < 12; ++i) {
                const button = numPadGrid.getButtonAt(i)
                if (button)
                    button.shadowEnabled = false
            }
        }
    }

    GridLayout {
        id: numPadGrid

        // Positions 0 to 14: the twelve keys, then Call (12 and 13) and erase (14).
        function getButtonAt(index: int): var {
            const position = ((index + 15) % 15)
            if (position < 12)
                return keys.itemAt(position)
            return position === 14 ? eraseButton : callButton
        }

        anchors.fill: parent
        columns: 3
        columnSpacing: Utils.getSizeWithScreenRatio(18)
        rowSpacing: Utils.getSizeWithScreenRatio(10)

        Repeater {
            id: keys

            // The keys are the grid's, not the repeater's: hidden, it is no node of the scene.
            visible: false

            // Click text and long-press text of each key, in grid order.
            model: [{ "t": "1" }, { "t": "2" }, { "t": "3" }, { "t": "4" }, { "t": "5" }, { "t": "6" },
                    { "t": "7" }, { "t": "8" }, { "t": "9" }, { "t": "*", "l": "" }, { "t": "0", "l": "+" },
                    { "t": "#", "l": "" }]
            delegate: BigButton {
                id: key

                required property var modelData
                required property int index
                readonly property bool longPressable: modelData.l !== undefined
                readonly property bool plainDigit: !longPressable
                property bool longPressed: false

                objectName: "numericPadKey" + modelData.t
                implicitWidth: Utils.getSizeWithScreenRatio(62)
                implicitHeight: Utils.getSizeWithScreenRatio(52)
                Layout.alignment: Qt.AlignHCenter
                radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
                style: ButtonStyle.numericPad
                text: plainDigit ? modelData.t : ""
                textSize: Utils.getSizeWithScreenRatio(22)
                textWeight: Font.DemiBold
                Accessible.name: modelData.l ? Utils.textOr(qsTr("numpad_longpress_accessible_name"),
                                                            "numpad_longpress_accessible_name",
                                                            "%1, long press for %2").arg(modelData.t).arg(modelData.l)
                                             : modelData.t
                KeyNavigation.left: numPadGrid.getButtonAt(index - 1)
                KeyNavigation.right: numPadGrid.getButtonAt(index + 1)
                KeyNavigation.up: numPadGrid.getButtonAt(index - 3)
                KeyNavigation.down: index + 3 < 12 || root.lastRowVisible ? numPadGrid.getButtonAt(index + 3)
                                                                         : numPadGrid.getButtonAt(index + 3 - 12)

                onPressed: longPressed = false
                onPressAndHold: {
                    if (!longPressable)
                        return
                    longPressed = true
                    root.buttonPressed(modelData.l)
                }
                onClicked: {
                    if (longPressed) {
                        longPressed = false
                        return
                    }
                    root.buttonPressed(modelData.t)
                }

                Item {
                    visible: !key.plainDigit
                    anchors.fill: parent

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.verticalCenter: key.modelData.l ? undefined : parent.verticalCenter
                        anchors.top: key.modelData.l ? parent.top : undefined
                        anchors.topMargin: Utils.getSizeWithScreenRatio(4)
                        identityText: key.modelData.t
                        font.family: DefaultStyle.monoFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(22)
                        font.weight: Font.DemiBold
                        color: key.pressed ? key.pressedTextColor : key.textColor
                        Accessible.ignored: true
                    }
                    Text {
                        visible: !!key.modelData.l
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: Utils.getSizeWithScreenRatio(3)
                        identityText: key.modelData.l ?? ""
                        font.family: DefaultStyle.monoFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(13)
                        color: key.pressed ? key.pressedTextColor : DefaultStyle.textSecondary
                        Accessible.ignored: true
                    }
                }
            }
        }
        Item {
            visible: root.lastRowVisible
            Layout.preferredWidth: 1
            Layout.preferredHeight: 1
        }
        Button {
            id: callButton

            objectName: "numericPadCallButton"
            visible: root.lastRowVisible
            implicitWidth: Utils.getSizeWithScreenRatio(96)
            implicitHeight: Utils.getSizeWithScreenRatio(48)
            Layout.alignment: Qt.AlignHCenter
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
            style: ButtonStyle.phoneGreen
            icon.source: AppIcons.phone
            icon.width: Utils.getSizeWithScreenRatio(22)
            icon.height: Utils.getSizeWithScreenRatio(22)
            text: qsTr("Call")
            textSize: Typography.b2.pixelSize
            Accessible.name: Utils.textOr(qsTr("call_accessible_name"), "call_accessible_name", "Call")
            KeyNavigation.left: eraseButton
            KeyNavigation.right: eraseButton
            KeyNavigation.up: numPadGrid.getButtonAt(10)
            KeyNavigation.down: numPadGrid.getButtonAt(1)
            onClicked: root.launchCall()
        }
        Button {
            id: eraseButton

            objectName: "numericPadEraseButton"
            visible: root.lastRowVisible
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(38)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(38)
            Layout.alignment: Qt.AlignHCenter
            padding: Utils.getSizeWithScreenRatio(5)
            style: ButtonStyle.noBackground
            icon.source: AppIcons.backspaceFill
            icon.width: Utils.getSizeWithScreenRatio(38)
            icon.height: Utils.getSizeWithScreenRatio(38)
            contentImageColor: DefaultStyle.textSecondary
            hoveredImageColor: DefaultStyle.main2_900
            pressedImageColor: DefaultStyle.main2_900
            Accessible.name: Utils.textOr(qsTr("erase_accessible_name"), "erase_accessible_name", "Erase")
            KeyNavigation.left: callButton
            KeyNavigation.right: callButton
            KeyNavigation.up: numPadGrid.getButtonAt(11)
            KeyNavigation.down: numPadGrid.getButtonAt(1)
            background: Rectangle {
                color: "transparent"
                radius: eraseButton.radius
                border.color: eraseButton.keyboardFocus ? eraseButton.keyboardFocusedBorderColor : "transparent"
                border.width: eraseButton.keyboardFocus ? eraseButton.keyboardFocusedBorderWidth : 0
            }
            onClicked: root.wipe()
        }
    }
}
