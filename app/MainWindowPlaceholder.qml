import QtQuick

// Placeholder main window: an empty window until the screens exist.
Window {
    id: root

    width: 960
    height: 640
    visible: false
    title: "RururarEzov"
    color: "#ffffff"
}
