import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The recolourable image and the busy indicator.
TestCase {
    id: root
    name: "Images"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: imageComponent
        EffectImage {}
    }
    Component {
        id: busyComponent
        BusyIndicator {}
    }
    Component {
        id: hiddenParent
        Item {
            property alias indicator: indicator
            visible: false
            BusyIndicator {
                id: indicator
            }
        }
    }

    // The recoloured path only with a colour (or when the host forces it), black without one.
    function test_colourPath_data() {
        return [
            { tag: "no colour", props: {}, useColor: false, colour: "#000000" },
            { tag: "null colour", props: { colorizationColor: null }, useColor: false, colour: "#000000" },
            { tag: "colour", props: { colorizationColor: "#e53935" }, useColor: true, colour: "#e53935" },
            { tag: "colour, host turned it off", props: { colorizationColor: "#e53935", useColor: false }, useColor: false, colour: "#000000" },
            { tag: "forced without colour", props: { useColor: true }, useColor: true, colour: "#000000" }
        ]
    }
    function test_colourPath(data) {
        const props = Object.assign({ width: 24, height: 24, imageSource: AppIcons.smiley }, data.props)
        const image = createTemporaryObject(imageComponent, root, props)
        verify(image)
        compare(image.useColor, data.useColor)
        compare(findChild(image, "image").visible, !data.useColor)
        const effect = findChild(image, "effect2")
        compare(effect.visible || findChild(image, "tinted").visible, data.useColor)
        compare(String(effect.color), data.colour)
    }

    // The tint is drawn, whatever the scene graph draws with (the software one draws no shader
    // effect): the icon's shape in the colour, the window behind around it.
    function test_tintDrawn_data() {
        return [
            { tag: "red", colour: "#e53935" },
            { tag: "blue", colour: "#4aa8ff" }
        ]
    }
    function test_tintDrawn(data) {
        const image = createTemporaryObject(imageComponent, root, { width: 32, height: 32, imageSource: AppIcons.closeX,
                                                                    colorizationColor: data.colour })
        tryCompare(image, "isImageReady", true)
        frames.waitForRendering(image)
        const expected = Qt.color(data.colour)
        tryVerify(() => {
            const middle = grabImage(image).pixel(16, 16)
            return middle.a > 0.75 && Math.abs(middle.r - expected.r) < 0.05 && Math.abs(middle.g - expected.g) < 0.05
                   && Math.abs(middle.b - expected.b) < 0.05
        }, 5000, "the middle of the icon in " + data.colour)
        // Around the shape: the window behind, not the tint.
        verify(!Qt.colorEqual(grabImage(image).pixel(0, 0), expected))
    }

    // Changing the colour re-tints at once.
    function test_retint() {
        const image = createTemporaryObject(imageComponent, root, { width: 24, height: 24, imageSource: AppIcons.smiley, colorizationColor: "#e53935" })
        image.colorizationColor = "#4aa8ff"
        compare(String(findChild(image, "effect2").color), "#4aa8ff")
    }

    // Readiness follows the status; the provider is asked for whole pixels (20.7 gives 20).
    function test_readinessAndSourceSize() {
        const image = createTemporaryObject(imageComponent, root, { width: 20.7, height: 20.7 })
        verify(!image.isImageReady)
        image.imageSource = AppIcons.smiley
        tryCompare(image, "isImageReady", true)
        compare(image.status, Image.Ready)
        const inner = findChild(image, "image")
        compare(inner.sourceSize.width, 20)
        compare(inner.sourceSize.height, 20)
        image.imageSource = "qrc:/no/such/picture.png"
        tryCompare(image, "status", Image.Error)
        verify(!image.isImageReady)
    }

    // A host size apart from the component's draws the picture at that size, centred.
    function test_imageSizeApart() {
        const image = createTemporaryObject(imageComponent, root, { width: 20, height: 20, imageWidth: 40, imageHeight: 40, imageSource: AppIcons.smiley })
        const inner = findChild(image, "image")
        compare(inner.width, 40)
        compare(inner.x, -10)
        compare(inner.y, -10)
    }

    // The shadow is on only while asked for.
    function test_shadow() {
        const image = createTemporaryObject(imageComponent, root, { width: 20, height: 20, imageSource: AppIcons.smiley })
        const shadow = findChild(image, "shadow")
        verify(!shadow.visible)
        image.shadowEnabled = true
        verify(shadow.visible)
        compare(shadow.opacity, 0.7)
    }

    // 60 by 60 (scaled) without host sizes, the picture too; a host size sizes the picture and
    // leaves the inner control centred at its own size; a zero height is a zero height.
    function test_busySizes() {
        const busy = createTemporaryObject(busyComponent, root)
        const side = Utils.getSizeWithScreenRatio(60)
        compare(busy.width, side)
        compare(busy.height, side)
        const image = findChild(busy, "busyImage")
        compare(image.imageWidth, side)

        busy.width = 33
        busy.height = 33
        compare(image.imageWidth, 33)
        compare(image.imageHeight, 33)
        const control = findChild(busy, "busyIndicator")
        compare(control.width, side)

        const other = createTemporaryObject(busyComponent, root)
        other.indicatorHeight = 0
        compare(other.height, 0)
    }

    // It turns only while effectively shown, and starts again from 0 degrees.
    function test_busyTurnsOnlyWhileShown() {
        const host = createTemporaryObject(hiddenParent, root)
        const control = findChild(host.indicator, "busyIndicator")
        const turning = findChild(host.indicator, "rotation")
        verify(turning, "rotation animator")
        compare(turning.duration, 15000)
        compare(turning.from, 0)
        verify(turning.loops < 0, "endless")
        verify(!control.running)
        verify(!turning.running)
        host.visible = true
        verify(control.running)
        verify(turning.running)
        host.visible = false
        verify(!turning.running)
    }
}
