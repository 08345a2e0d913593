import QtQuick
import QtQuick.Controls.Basic as Control

// Developer item: a stack that swaps its square every second between two components.
Rectangle {
    id: root

    property bool step: false
    property Component component1: Rectangle { color: "red"; width: 100; height: 100 }
    property Component component2: Rectangle { color: "green"; width: 100; height: 100 }

    color: "black"

    Control.StackView {
        id: stack

        anchors.fill: parent
        initialItem: Rectangle { color: "orange"; width: 100; height: 100 }
    }
    Timer {
        interval: 1000
        repeat: true
        running: true
        onTriggered: {
            root.step = !root.step
            stack.replace(root.step ? root.component1 : root.component2)
        }
    }
}
