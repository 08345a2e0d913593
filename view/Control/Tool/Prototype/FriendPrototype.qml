import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Tavrel

// PLACEHOLDER developer window of the contacts: it needs a contact the screen can create and
// the contact search list, which the contacts issue brings; until then it shows its frame only.
Window {
    width: 1000
    height: 800
    visible: true

    ColumnLayout {
        anchors.fill: parent

        Text {
            text: "Name / Address / Create"
            font: Typography.p1
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
