import QtQuick
import Tavrel

// PLACEHOLDER of the help page: its title and back control.
PlaceholderPage {
    objectName: "helpPage"
    title: "Help"
    backVisible: true
}
