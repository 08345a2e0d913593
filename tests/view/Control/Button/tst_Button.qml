import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "Button"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 400
    height: 300

    // Style sets are compared by identity, which initial properties would not keep.
    function makeWith(component, props) {
        var style = props ? props.style : undefined
        var rest = {}
        for (var key in props || {}) {
            if (key !== "style")
                rest[key] = props[key]
        }
        var made = createTemporaryObject(component, root, rest)
        verify(made)
        if (style !== undefined)
            made.style = style
        return made
    }

    Component {
        id: buttonComponent
        Button {
            width: 160
            height: 48
        }
    }

    function make(props) {
        var button = makeWith(buttonComponent, props || {})
        verify(button)
        return button
    }

    function darker(c, f) {
        return String(Qt.darker(c, f))
    }

    // Colours by state: checked (only when checkable) wins over pressed, pressed over hovered.
    function test_stateColours_data() {
        return [
            { tag: "no style rest", style: "", state: "rest", bg: "#c7f542", text: "#000000", icon: "#a0a0a0" },
            { tag: "no style hovered", style: "", state: "hovered", bg: darker("#C7F542", 1.05), text: darker("#000000", 1.05), icon: darker("#A0A0A0", 1.05) },
            { tag: "no style pressed", style: "", state: "pressed", bg: darker("#C7F542", 1.1), text: darker("#000000", 1.1), icon: darker("#A0A0A0", 1.1) },
            { tag: "unknown set falls back", style: "noSuchSet", state: "rest", bg: "#c7f542", text: "#000000", icon: "#a0a0a0" },
            { tag: "main hovered", style: "main", state: "hovered", bg: "#d4f868", text: "#000000", icon: "#000000" },
            { tag: "main pressed", style: "main", state: "pressed", bg: "#b2df2e", text: "#000000", icon: "#000000" },
            { tag: "checked not checkable", style: "main", state: "checkedOnly", bg: "#c7f542", text: "#000000", icon: "#000000" },
            { tag: "checkable checked", style: "checkable", state: "checked", bg: "#1f260d", text: "#ffffff", icon: "#c7f542" },
            { tag: "checkable checked hovered", style: "checkable", state: "checkedHovered", bg: "#1f260d", text: "#ffffff", icon: "#c7f542" },
            { tag: "checkable checked pressed", style: "checkable", state: "checkedPressed", bg: "#1f260d", text: "#ffffff", icon: "#c7f542" },
            { tag: "checkable pressed", style: "checkable", state: "pressed", bg: "#2a2a2a", text: "#ffffff", icon: "#c7f542" },
            { tag: "checked falls back to pressed", style: "main", state: "checked", bg: "#b2df2e", text: "#000000", icon: darker("#000000", 1.1) },
            { tag: "noBackground checked", style: "noBackground", state: "checked", bg: "#1f260d", text: "#ffffff", icon: "#c7f542" },
            { tag: "toast hovered", style: "toast", state: "hovered", bg: "#1f1f1f", text: darker("#C7F542", 1.05), icon: darker("#A0A0A0", 1.05) },
            { tag: "whiteSelected rest", style: "whiteSelected", state: "rest", bg: "#000000", text: "#000000", icon: "#a0a0a0" },
            { tag: "whiteSelected hovered", style: "whiteSelected", state: "hovered", bg: "#111111", text: darker("#000000", 1.05), icon: darker("#A0A0A0", 1.05) },
            { tag: "whiteSelected pressed", style: "whiteSelected", state: "pressed", bg: "#000000", text: darker("#000000", 1.1), icon: darker("#A0A0A0", 1.1) },
            { tag: "phoneRed rest", style: "phoneRed", state: "rest", bg: "#e53935", text: "#ffffff", icon: "#ffffff" }
        ]
    }
    function test_stateColours(data) {
        var props = { "text": "Call" }
        if (data.style !== "")
            props.style = ButtonStyle[data.style]
        var button = make(props)
        var state = data.state
        if (state.indexOf("checked") === 0) {
            button.checkable = state !== "checkedOnly"
            button.checked = true
        }
        if (state === "hovered" || state === "checkedHovered" || state === "pressed" || state === "checkedPressed")
            mouseMove(button, 10, 10)
        if (state === "pressed" || state === "checkedPressed")
            mousePress(button, 10, 10)
        if (state === "hovered" || state === "checkedHovered")
            tryCompare(button, "hovered", true)
        compare(Finder.hex(button.backgroundColor), data.bg, "background")
        compare(Finder.hex(button.stateTextColor), data.text, "text")
        compare(Finder.hex(button.colorizationColor), data.icon, "icon")
        var fill = Finder.find(button.background, "fill")
        verify(fill)
        compare(Finder.hex(fill.color), data.bg)
        var label = Finder.find(button, "label")
        verify(label)
        compare(Finder.hex(label.color), data.text)
        if (button.pressed)
            mouseRelease(button, 10, 10)
    }

    // A style whose image group has no resting colour leaves the icon in its own colours.
    function test_imageWithoutNormal() {
        var button = make({ "style": { "image": { "hovered": "#FFFFFF" } }, "icon.source": AppIcons.check })
        compare(button.contentImageColor, undefined)
        compare(button.colorizationColor, undefined)
        compare(button.pressedImageColor, undefined)
        mouseMove(button, 10, 10)
        tryCompare(button, "hovered", true)
        compare(Finder.hex(button.colorizationColor), "#ffffff")
    }

    // A border is drawn only when the set gives a visible resting border colour.
    function test_border_data() {
        return [
            { tag: "no style", style: "", width: 0, colour: "#00000000" },
            { tag: "transparent border", style: "main", width: 0, colour: "#00000000" },
            { tag: "hairline", style: "secondary", width: 1, colour: "#2a2a2a" },
            { tag: "toast", style: "toast", width: 1, colour: "#c7f542" },
            { tag: "whiteSelected", style: "whiteSelected", width: 0, colour: "#00000000" }
        ]
    }
    function test_border(data) {
        var button = make(data.style ? { "style": ButtonStyle[data.style] } : {})
        compare(button.borderWidth, data.width)
        compare(Finder.hex(button.borderColor), data.colour)
        DefaultStyle.dp = 0.5
        compare(button.borderWidth, data.width, "the border is never scaled")
        DefaultStyle.dp = 0.98
    }

    // The ring shows only for focus that came by Tab, in the set's keyboard-focus colour.
    function test_focusRing_data() {
        return [
            { tag: "no style", style: "", colour: "#c7f542" },
            { tag: "main white ring", style: "main", colour: "#ffffff" },
            { tag: "mainLightBorder white ring", style: "mainLightBorder", colour: "#ffffff" },
            { tag: "phoneGreen white ring", style: "phoneGreen", colour: "#ffffff" },
            { tag: "secondary", style: "secondary", colour: "#c7f542" },
            { tag: "phoneRed", style: "phoneRed", colour: "#c7f542" }
        ]
    }
    function test_focusRing(data) {
        var first = make({ "text": "First", "y": 0 })
        var props = { "text": "Second", "y": 60 }
        if (data.style)
            props.style = ButtonStyle[data.style]
        var button = make(props)
        first.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        tryCompare(button, "activeFocus", true)
        verify(button.keyboardFocus)
        var fill = Finder.find(button.background, "fill")
        compare(Finder.hex(fill.border.color), data.colour)
        compare(fill.border.width, 2)
        // A click on the focused button keeps the ring.
        mouseClick(button)
        verify(button.keyboardFocus)
        keyClick(Qt.Key_Backtab)
        tryCompare(first, "activeFocus", true)
        verify(!button.keyboardFocus)
        compare(fill.border.width, button.borderWidth)
        // Focus by the mouse shows no ring.
        mouseClick(button)
        tryCompare(button, "activeFocus", true)
        verify(!button.keyboardFocus)
        compare(fill.border.width, button.borderWidth)
    }

    // The veil's colour follows the lightness of the resting colour, strictly above 0.5.
    function test_veil_data() {
        return [
            { tag: "accent", color: "#C7F542", veil: "#000000", visible: true },
            { tag: "dark control", color: "#161616", veil: "#6e6e6e", visible: true },
            { tag: "grey 0x80", color: "#808080", veil: "#000000", visible: true },
            { tag: "grey 0x7f", color: "#7F7F7F", veil: "#6e6e6e", visible: true },
            { tag: "transparent", color: "#00000000", veil: "#6e6e6e", visible: false }
        ]
    }
    function test_veil(data) {
        var button = make({ "text": "Veiled", "color": data.color, "enabled": false })
        var veil = Finder.find(button, "veil")
        verify(veil)
        compare(veil.visible, data.visible)
        compare(Finder.hex(veil.color), data.veil)
        compare(veil.opacity, 0.5)
        button.enabled = true
        verify(!veil.visible)
    }

    // Bold on hover or press only for the very objects noBackground and noBackgroundRed.
    function test_bold_data() {
        return [
            { tag: "noBackground", style: "noBackground", bold: true },
            { tag: "noBackgroundRed", style: "noBackgroundRed", bold: true },
            { tag: "copy with the same entries", style: "noBackgroundLightBorder", bold: false },
            { tag: "noBackgroundLight", style: "noBackgroundLight", bold: false }
        ]
    }
    function test_bold(data) {
        var button = make({ "text": "Ghost", "style": ButtonStyle[data.style] })
        var label = Finder.find(button, "label")
        compare(label.font.weight, Font.DemiBold)
        verify(Qt.colorEqual(button.color, "transparent"))
        mouseMove(button, 10, 10)
        tryCompare(button, "hovered", true)
        compare(label.font.weight, data.bold ? Font.Bold : Font.DemiBold)
        mouseMove(root, 390, 290)
        tryCompare(button, "hovered", false)
        compare(label.font.weight, Font.DemiBold)
    }

    // The content follows text and icon; a change of the same kind keeps the same element.
    function test_content() {
        var button = make({ "text": "One" })
        var label = Finder.find(button, "label")
        verify(label)
        button.text = "Two"
        compare(Finder.find(button, "label"), label)
        compare(label.text, "Two")
        button.icon.source = AppIcons.phone
        verify(Finder.find(button, "icon"))
        verify(Finder.find(button, "label"))
        button.text = ""
        verify(Finder.find(button, "icon"))
        compare(Finder.find(button, "label"), null)
        button.icon.source = ""
        compare(Finder.find(button, "icon"), null)
    }

    // An icon-only button has the implicit size of its paddings.
    function test_iconOnlyImplicitSize() {
        var button = makeWith(buttonComponent, { "icon.source": AppIcons.phone })
        button.width = undefined
        button.height = undefined
        compare(button.implicitWidth, button.leftPadding + button.rightPadding)
        compare(button.implicitHeight, button.topPadding + button.bottomPadding)
        var disabledIcon = Finder.find(button, "disabledIcon")
        verify(!disabledIcon.visible)
        button.enabled = false
        verify(disabledIcon.visible)
    }

    function test_defaultIcon_data() {
        return [
            { tag: "phoneRed", style: "phoneRed", icon: "image://internal/phone-disconnect.svg" },
            { tag: "phoneRedLightBorder", style: "phoneRedLightBorder", icon: "image://internal/phone-disconnect.svg" },
            { tag: "phoneGreen", style: "phoneGreen", icon: "image://internal/phone.svg" },
            { tag: "main", style: "main", icon: "" }
        ]
    }
    function test_defaultIcon(data) {
        var button = make({ "style": ButtonStyle[data.style] })
        compare(String(button.icon.source), data.icon)
    }

    // Changing the style re-colours the button at once.
    function test_styleChange() {
        var button = make({ "text": "x", "style": ButtonStyle.main })
        compare(Finder.hex(button.backgroundColor), "#c7f542")
        button.style = ButtonStyle.phoneRed
        compare(Finder.hex(button.backgroundColor), "#e53935")
        button.style = undefined
        compare(Finder.hex(button.backgroundColor), "#c7f542")
    }

    // Tooltips: the screen's text while hovered, and the whole label when it is cut.
    function test_tooltips() {
        var button = make({ "text": "A label far too long for so narrow a button", "width": 60 })
        var cut = Finder.find(button, "label")
        tryVerify(function () { return cut.cut })
        mouseMove(button, 10, 10)
        tryCompare(button, "hovered", true)
        verify(button.contentLayout.textCut)
        var narrowButton = make({ "text": "Ok", "y": 100 })
        narrowButton.ToolTip.text = "Confirm"
        mouseMove(narrowButton, 10, 10)
        tryCompare(narrowButton, "hovered", true)
        verify(!narrowButton.contentLayout.textCut)
    }

    // A tooltip is made only while the pointer is over a button with something to say: the
    // screen's text after its delay, the whole of a cut label; none is left once it leaves.
    function test_tooltipsMadeWhileHovered() {
        var button = make({ "text": "Ok", "y": 100 })
        button.ToolTip.text = "Confirm"
        var maker = Finder.find(button, "toolTipMaker")
        var cutMaker = Finder.find(button, "cutTextToolTipMaker")
        verify(maker && cutMaker)
        compare(maker.item, null)
        mouseMove(button, 10, 10)
        tryVerify(function () { return maker.item !== null && maker.item.tip.opened }, 3000)
        compare(maker.item.tip.text, "Confirm")
        compare(cutMaker.item, null)
        mouseMove(root, 390, 290)
        tryCompare(button, "hovered", false)
        compare(maker.item, null)

        var cutButton = make({ "text": "A label far too long for so narrow a button", "width": 60, "y": 200 })
        var cutLabelMaker = Finder.find(cutButton, "cutTextToolTipMaker")
        compare(cutLabelMaker.item, null)
        mouseMove(cutButton, 10, 10)
        tryVerify(function () { return cutLabelMaker.item !== null && cutLabelMaker.item.tip.opened }, 3000)
        compare(cutLabelMaker.item.tip.text, "A label far too long for so narrow a button")
        compare(Finder.find(cutButton, "toolTipMaker").item, null)
        mouseMove(root, 390, 290)
        tryVerify(function () { return cutLabelMaker.item === null })
    }

    // Enter and Return click the focused button once; Space as the base button does.
    function test_keys_data() {
        return [
            { tag: "return", key: Qt.Key_Return, clicks: 1 },
            { tag: "enter", key: Qt.Key_Enter, clicks: 1 },
            { tag: "space", key: Qt.Key_Space, clicks: 1 },
            { tag: "letter", key: Qt.Key_A, clicks: 0 }
        ]
    }
    function test_keys(data) {
        var button = make({ "text": "Go" })
        var spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"clicked\" }", root)
        spy.target = button
        button.forceActiveFocus()
        keyClick(data.key)
        compare(spy.count, data.clicks)
        button.enabled = false
        keyClick(data.key)
        compare(spy.count, data.clicks)
    }

    // The pointing hand over the button, without taking its presses.
    function test_pointer() {
        var button = make({ "text": "Go" })
        var pointer = null
        for (var i = 0; i < button.data.length; ++i) {
            if (button.data[i].objectName === "pointer")
                pointer = button.data[i]
        }
        verify(pointer)
        var spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"clicked\" }", root)
        spy.target = button
        mouseClick(button)
        compare(spy.count, 1)
        mouseMove(button, 5, 5)
        tryCompare(pointer, "hovered", true)
        verify(button.hovered, "the pointer area leaves hover to the button")
        compare(pointer.cursorShape, Qt.PointingHandCursor)
        button.enabled = false
        verify(!pointer.enabled)
    }
}
