import QtQuick

// A drop shadow of an item, made only while the loader is active. The shadow's document, which
// brings the graphical effects module and its shader tools, is read at the first shadow shown
// and never named here as a type: the documents that use this loader compile without it, and a
// start loads neither.
Loader {
    id: root

    property Item shadowSource
    property color shadowColor: "black"
    property real shadowRadius: 4
    property int shadowSamples: 9
    property real shadowHorizontalOffset: 0
    property real shadowVerticalOffset: 0

    source: active ? "qrc:/qt/qml/Tavrel/view/Control/Display/Effect/ShadowEffect.qml" : ""
}
