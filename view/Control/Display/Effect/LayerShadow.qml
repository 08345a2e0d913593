import QtQuick
import Qt5Compat.GraphicalEffects
import Tavrel

// The soft shadow an item's layer is drawn with (layer.effect), a tenth of the item's width
// wide. Named by its address (Qt.createComponent) only where a layer is drawn, so that the
// documents that offer it compile without the graphical effects module.
DropShadow {
    radius: Math.max(1, width * 0.1)
    samples: 9
    color: DefaultStyle.grey_1000
    opacity: 0.1
    transparentBorder: true
}
