import QtQuick
import QtQuick as Quick
import Tavrel

// PLACEHOLDER of the module's self-clearing message line until the display components bring
// theirs (the form item and the phone number input then use it instead): a text in the danger
// colour that empties itself 5000 ms after its last non-empty change. It does not announce.
Text {
    id: root

    readonly property bool isVisible: text !== ""

    function clear(): void {
        hideTimer.stop()
        text = ""
    }
    function setText(newText: string): void {
        if (newText === "")
            clear()
        else
            text = newText
    }

    color: DefaultStyle.danger_500_main
    font.pixelSize: Typography.b3.pixelSize
    font.weight: Typography.b3.weight
    onTextChanged: {
        if (root.text !== "")
            hideTimer.restart()
    }

    Timer {
        id: hideTimer
        interval: 5000
        repeat: false
        onTriggered: root.clear()
    }
}
