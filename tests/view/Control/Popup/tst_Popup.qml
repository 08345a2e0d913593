import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The popup base: the card over the band that shows 2 pixels below it, and hover tracking.
TestCase {
    id: root
    name: "Popup"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: popupComponent
        Popup {
            x: 50
            y: 50
            width: 120
            height: 60
            contentItem: Item {}
        }
    }
    Component {
        id: replacedBackground
        Popup {
            x: 50
            y: 50
            width: 120
            height: 60
            background: Rectangle { color: "red" }
        }
    }

    function open(component, props) {
        const popup = createTemporaryObject(component, root, props || {})
        popup.open()
        tryCompare(popup, "opened", true)
        return popup
    }

    // The band is 2 pixels (scaled) taller than the popup, which keeps its own height.
    function test_band() {
        const popup = open(popupComponent)
        const band = findChild(popup.background, "band")
        const card = findChild(popup.background, "card")
        compare(popup.height, 60)
        compare(card.height, 60)
        compare(band.height, 60 + Utils.getSizeWithScreenRatio(2))
        compare(band.color, popup.underlineColor)
        compare(card.border.width, 1)
        popup.radius = 0
        compare(card.radius, 0)
        compare(band.radius, 0)
        popup.underlineColor = "transparent"
        compare(band.color.a, 0)
        compare(popup.padding, 0)
    }

    // hovered follows the pointer over the popup's whole rectangle.
    function test_hovered() {
        const popup = open(popupComponent)
        mouseMove(root, 10, 10)
        verify(!popup.hovered)
        mouseMove(root, 60, 60)
        tryCompare(popup, "hovered", true)
        mouseMove(root, 300, 250)
        tryCompare(popup, "hovered", false)
    }

    // A popup that replaces the background is never hovered.
    function test_replacedBackgroundNeverHovered() {
        const popup = open(replacedBackground)
        mouseMove(root, 60, 60)
        wait(50)
        verify(!popup.hovered)
    }
}
