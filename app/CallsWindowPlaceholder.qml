import QtQuick

// Placeholder calls window: an empty window that holds the call it is given, until the call
// window's screens exist.
Window {
    id: root

    // The CallGui shown.
    property var call: null

    width: 960
    height: 640
    visible: false
    title: "RururarEzov"
    color: "#ffffff"
}
