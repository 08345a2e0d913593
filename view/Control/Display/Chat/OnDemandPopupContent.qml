import QtQuick
import QtQuick.Controls.Basic as Control

// A popup's content made as the popup opens and released once it has closed, so a list of
// thousands of rows, each with its menus, holds none of their contents. Released after the
// popup's own closing work, in which the focus leaves it; a popup opened again meanwhile keeps
// it, and so does `held` (a popup of its own still open, say).
Loader {
    id: root

    required property Control.Popup popup
    property bool held: false

    function release(): void {
        if (popup && !popup.visible && !held)
            active = false
    }

    active: false
    onHeldChanged: {
        if (!held)
            Qt.callLater(root.release)
    }

    Connections {
        target: root.popup

        function onAboutToShow() {
            root.active = true
        }
        function onClosed() {
            Qt.callLater(root.release)
        }
    }
}
