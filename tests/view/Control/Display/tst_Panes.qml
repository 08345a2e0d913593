import QtQuick
import QtQuick.Layouts
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "../Finder.js" as Finder

// Panes, frames, dividers and the scrolling area.
TestCase {
    id: root
    name: "Panes"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: pane
        RoundedPane {
            contentItem: Item { implicitWidth: 50; implicitHeight: 20 }
        }
    }
    Component {
        id: gradient
        GradientRectangle { width: 100; height: 40; borderWidth: 3 }
    }
    Component {
        id: barInLayout
        ColumnLayout {
            width: 200
            property alias bar: bar
            HorizontalBar { id: bar }
        }
    }
    Component {
        id: flickable
        Item {
            width: 120
            height: 100
            property alias area: area
            Flickable {
                id: area
                height: 100
                Rectangle { width: 300; height: 400; color: "red" }
            }
        }
    }

    function cleanup() {
        DefaultStyle.dp = 0.98
    }

    // The defaults at scale 1: padding 12, radius 8, a one-pixel #2A2A2A border on #111111;
    // the border and the divider stay one pixel at any screen ratio.
    function test_onePixelAtAnyRatio_data() {
        return [ { tag: "scale 1", dp: 1.0 }, { tag: "scale 2", dp: 2.0 } ]
    }
    function test_onePixelAtAnyRatio(data) {
        DefaultStyle.dp = data.dp
        const made = createTemporaryObject(pane, root)
        compare(made.leftPadding, 12 * data.dp)
        compare(made.topPadding, 12 * data.dp)
        const background = Finder.find(made, "paneBackground")
        compare(background.radius, 8 * data.dp)
        compare(background.border.width, 1)
        compare(String(background.border.color), "#2a2a2a")
        compare(String(background.color), "#111111")
        const layout = createTemporaryObject(barInLayout, root)
        compare(layout.bar.height, 1)
        compare(layout.bar.width, 200)
        compare(String(layout.bar.color), "#a0a0a0")
    }

    // The fill lies borderWidth inside on every side, with the same radius.
    function test_gradientBorder() {
        const made = createTemporaryObject(gradient, root, { radius: 0 })
        const fill = findChild(made, "fill")
        compare(fill.x, 3)
        compare(fill.y, 3)
        compare(fill.width, 94)
        compare(fill.height, 34)
        made.radius = 15
        compare(fill.radius, 15)
        compare(made.borderGradient.orientation, Gradient.Horizontal)
        compare(String(made.borderGradient.stops[0].color), "#000000")
        compare(String(made.borderGradient.stops[1].color), "#0a0a0a")
    }

    // Content sized to its children, vertical flicking only, clipped.
    function test_flickable() {
        const host = createTemporaryObject(flickable, root)
        const area = host.area
        compare(area.width, 120)
        compare(area.contentHeight, 400)
        compare(area.contentWidth, 300)
        verify(area.clip)
        compare(area.flickableDirection, Flickable.VerticalFlick)
        verify(area.contentHeight > area.height)
        area.contentY = 100
        compare(area.contentY, 100)
        area.contentX = 50
        mouseDrag(area, 60, 80, -60, 0)
        compare(area.contentX, 50)
    }
}
