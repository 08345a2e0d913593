import QtQuick

// Placeholder main window: an empty window until the screens exist.
Window {
    id: root

    // A new outgoing call became current (its calls window is open).
    signal callCreated()

    width: 960
    height: 640
    visible: false
    title: "RururarEzov"
    color: "#ffffff"
}
