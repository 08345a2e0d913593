import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "Carousel"
    when: windowShown
    visible: true
    width: 500
    height: 500

    Component {
        id: carousel
        Carousel {
            width: 300
            itemsCount: 4
            itemsList: [
                Rectangle { width: 300; height: 100; color: "#111111" },
                Rectangle { width: 300; height: 100; color: "#222222" },
                Rectangle { width: 300; height: 100; color: "#333333" },
                Rectangle { width: 300; height: 100; color: "#444444" }
            ]
        }
    }
    Component {
        id: fewDots
        Carousel {
            width: 300
            itemsCount: 2
            itemsList: [
                Rectangle { width: 300; height: 100 },
                Rectangle { width: 300; height: 100 },
                Rectangle { width: 300; height: 100 }
            ]
        }
    }

    function dot(control, index) {
        return Finder.findObject(control, "dot" + index)
    }
    function slide(control, index) {
        return control.itemsList[index]
    }

    // A move up slides in from the right, a move back from the left, fading in.
    function test_direction_data() {
        return [
            { tag: "forward", from: 0, to: 3, side: 1 },
            { tag: "back", from: 2, to: 0, side: -1 }
        ]
    }
    function test_direction(data) {
        var control = createTemporaryObject(carousel, root)
        if (data.from !== 0)
            control.goToSlide(data.from)
        var target = slide(control, data.to)
        control.goToSlide(data.to)
        compare(control.currentIndex, data.to)
        verify(target.visible)
        verify(target.opacity < 1, "the slide fades in")
        verify(data.side > 0 ? target.x > 0 : target.x < 0, "from the side of the move, at x " + target.x)
        tryCompare(target, "opacity", 1)
        tryCompare(target, "x", 0)
        verify(!slide(control, data.from).visible, "the slide left is hidden at once")
    }

    function test_sameDot() {
        var control = createTemporaryObject(carousel, root)
        mouseClick(dot(control, 0))
        compare(control.currentIndex, 0)
        compare(slide(control, 0).opacity, 1, "no animation for the shown slide")
        mouseClick(dot(control, 2))
        compare(control.currentIndex, 2)
    }

    function test_marker() {
        var control = createTemporaryObject(carousel, root)
        var marker = Finder.findObject(control, "marker")
        compare(marker.width, 13)
        compare(marker.height, 8)
        tryCompare(marker, "x", dot(control, 0).x + dot(control, 0).width / 2 - marker.width / 2)
        control.goToSlide(3)
        tryCompare(marker, "x", dot(control, 3).x + dot(control, 3).width / 2 - marker.width / 2)
    }

    function test_dots() {
        var control = createTemporaryObject(carousel, root)
        compare(dot(control, 1).Accessible.name, "Page 2 of 4")
        for (var i = 0; i < 4; ++i) {
            verify(dot(control, i).Accessible.checkable)
            compare(dot(control, i).Accessible.checked, i === 0)
        }
        compare(dot(control, 0).width, 8)
        compare(control.spacing, 60)
    }

    function test_slidesWithoutDots() {
        var control = createTemporaryObject(fewDots, root)
        verify(!dot(control, 2))
        control.goToSlide(2)
        compare(control.currentIndex, 2)
        verify(slide(control, 2).visible)
    }
}
