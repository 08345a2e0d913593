import QtQuick
import Tavrel

// PLACEHOLDER of the recordings page: its title; like the real page it has no back control.
PlaceholderPage {
    objectName: "recordPage"
    title: "Records"
}
