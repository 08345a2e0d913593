import QtQuick
import AnnouncerCpp
import Tavrel

// An error line that clears itself 5000 ms after its last message and announces every new
// message at once, assertively.
Text {
    id: root

    readonly property bool isVisible: text.length > 0

    function setText(message: string): void {
        if (message === "")
            clear()
        else
            text = message
    }
    function clear(): void {
        autoHideErrorMessage.stop()
        text = ""
    }

    color: DefaultStyle.danger_500_main
    font.pixelSize: Typography.b3.pixelSize
    font.weight: Typography.b3.weight

    onTextChanged: {
        if (root.text.length === 0)
            return
        autoHideErrorMessage.restart()
        AnnouncerCpp.announce(root, root.text, AnnouncerCpp.Assertive)
    }

    Timer {
        id: autoHideErrorMessage
        objectName: "autoHideErrorMessage"
        interval: 5000
        repeat: false
        onTriggered: root.clear()
    }
}
