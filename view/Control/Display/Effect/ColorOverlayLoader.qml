import QtQuick

// An item's shape filled with one colour (its own transparency kept), made only while the
// loader is active. As with ShadowLoader, the overlay's document and the graphical effects
// module behind it are read at the first overlay shown, not with the documents that use it.
Loader {
    id: root

    property Item overlaySource
    property color overlayColor: "black"

    source: active ? "qrc:/qt/qml/Tavrel/view/Control/Display/Effect/ColorOverlayEffect.qml" : ""
}
