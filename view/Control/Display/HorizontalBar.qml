import QtQuick
import QtQuick.Layouts
import Tavrel

// A one-pixel divider across the width a layout gives it, one pixel at every screen ratio.
Rectangle {
    height: 1
    Layout.fillWidth: true
    color: DefaultStyle.main2_500_main
}
