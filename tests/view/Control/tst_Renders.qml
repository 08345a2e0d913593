import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle
import "Finder.js" as Finder

// Renders every control in its states to PNG files under the build folder, for a person to
// look at, and compares a few with the reference pictures kept with the tests.
TestCase {
    id: root
    name: "Renders"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 480
    height: 360

    // Style sets are compared by identity, which initial properties would not keep.
    function makeWith(component, props, parentItem) {
        var style = props ? props.style : undefined
        var rest = {}
        for (var key in props || {}) {
            if (key !== "style")
                rest[key] = props[key]
        }
        var made = createTemporaryObject(component, parentItem || root, rest)
        verify(made)
        if (style !== undefined)
            made.style = style
        return made
    }

    Rectangle {
        id: stage
        x: 20
        y: 20
        width: 300
        height: 120
        color: DefaultStyle.surfaceCanvas
    }
    Item {
        id: elsewhere
        x: 400
        y: 300
        width: 20
        height: 20
        activeFocusOnTab: true
    }

    Component { id: button; Button { x: 16; y: 16; width: 160; height: 44; text: "Connect" } }
    Component { id: iconButton; IconButton { x: 16; y: 16; width: 36; height: 36; icon.source: AppIcons.star } }
    Component { id: iconLabelButton; IconLabelButton { x: 16; y: 16; width: 220; height: 40; text: "Settings"; icon.source: AppIcons.settings } }
    Component { id: checkableButton; CheckableButton { x: 16; y: 16; width: 55; height: 55; iconUrl: AppIcons.microphone; checkedIconUrl: AppIcons.microphoneSlash } }
    Component { id: popupButton; PopupButton { x: 16; y: 16 } }
    Component { id: checkBox; CheckBox { x: 16; y: 16; width: 32; height: 32 } }
    Component { id: radioButton; RadioButton { x: 16; y: 16; width: 32; height: 32; color: DefaultStyle.main1_500_main } }
    Component { id: switchControl; Switch { x: 16; y: 16; text: "Privacy mode" } }
    Component { id: slider; Slider { x: 16; y: 16; width: 200; value: 0.4 } }
    Component { id: comboBox; ComboBox { x: 16; y: 16; width: 220; height: 49; model: ["After 7 days", "Off"] } }
    Component { id: helpEntry; HelpIconLabelButton { x: 16; y: 16; width: 260; iconSource: AppIcons.info; title: "Version"; subTitle: "1.2.3" } }

    function initTestCase() {
        DefaultStyle.dp = 0.98
    }

    function components() {
        return { "Button": button, "IconButton": iconButton, "IconLabelButton": iconLabelButton,
                 "CheckableButton": checkableButton, "PopupButton": popupButton, "CheckBox": checkBox,
                 "RadioButton": radioButton, "Switch": switchControl, "Slider": slider, "ComboBox": comboBox,
                 "HelpIconLabelButton": helpEntry }
    }

    function render(name) {
        var path = renderDir + "/" + name + ".png"
        var done = false
        frames.waitForRendering(stage)
        stage.grabToImage(function (result) {
            done = result.saveToFile(path)
        })
        tryVerify(function () { return done }, 30000, "render " + name)
        return path
    }

    function test_render_data() {
        var rows = []
        var sets = ["", "main", "secondary", "phoneRed", "noBackground", "grey"]
        var states = ["rest", "hovered", "pressed", "disabled", "keyboard"]
        for (var i = 0; i < sets.length; ++i)
            for (var j = 0; j < states.length; ++j)
                rows.push({ tag: "Button_" + (sets[i] || "default") + "_" + states[j], control: "Button", style: sets[i], state: states[j] })
        var others = ["IconButton", "IconLabelButton", "CheckableButton", "PopupButton", "CheckBox", "RadioButton",
                      "Switch", "Slider", "ComboBox", "HelpIconLabelButton"]
        var otherStates = ["rest", "hovered", "checked", "disabled", "keyboard"]
        for (var k = 0; k < others.length; ++k)
            for (var l = 0; l < otherStates.length; ++l)
                rows.push({ tag: others[k] + "_" + otherStates[l], control: others[k], style: "", state: otherStates[l] })
        return rows
    }
    function test_render(data) {
        renderCase(data, data.tag)
    }
    // The picture is saved under the name given: a comparison's own, so that the render of the
    // same state by test_render does not replace the one a failed comparison looked at.
    function renderCase(data, name) {
        var props = {}
        if (data.style)
            props.style = ButtonStyle[data.style]
        var control = makeWith(components()[data.control], props, stage)
        verify(control)
        mouseMove(elsewhere, 5, 5)
        if (data.state === "hovered" || data.state === "pressed")
            mouseMove(control, 8, 8)
        if (data.state === "pressed")
            mousePress(control, 8, 8)
        if (data.state === "checked" && control.checked !== undefined) {
            if (control.checkable !== undefined)
                control.checkable = true
            control.checked = true
            if (data.control === "PopupButton")
                control.checked = Qt.binding(function () { return control.popup.visible })
        }
        if (data.state === "disabled")
            control.enabled = false
        if (data.state === "keyboard") {
            elsewhere.forceActiveFocus()
            control.forceActiveFocus(Qt.TabFocusReason)
        }
        if (data.control === "Switch")
            tryCompare(Finder.find(control.indicator, "knob"), "x", control.checked ? control.indicator.width - Finder.find(control.indicator, "knob").width - 4 : 4)
        var path = render(name)
        if (data.state === "pressed")
            mouseRelease(control, 8, 8)
        return path
    }

    // A broken style shows against the pictures kept with the tests.
    function test_references_data() {
        return [
            { tag: "Button_main_rest", control: "Button", style: "main", state: "rest" },
            { tag: "Button_secondary_keyboard", control: "Button", style: "secondary", state: "keyboard" },
            { tag: "Button_phoneRed_disabled", control: "Button", style: "phoneRed", state: "disabled" },
            { tag: "CheckableButton_checked", control: "CheckableButton", style: "", state: "checked" },
            { tag: "Switch_checked", control: "Switch", style: "", state: "checked" },
            { tag: "CheckBox_checked", control: "CheckBox", style: "", state: "checked" },
            { tag: "ComboBox_rest", control: "ComboBox", style: "", state: "rest" }
        ]
    }
    function test_references(data) {
        var rendered = renderCase(data, "compared_" + data.tag)
        var reference = referenceDir + "/" + data.tag + ".png"
        verify(imageDiff.exists(rendered), "rendered " + data.tag)
        if (adoptRenders)
            verify(imageDiff.adopt(rendered, reference))
        verify(imageDiff.exists(reference), "no reference picture " + reference)
        // Anti-aliasing and text may shift a few pixels; a wrong colour changes many.
        var share = imageDiff.difference(rendered, reference, 24)
        verify(share < 0.02, data.tag + " differs from its reference on " + (share * 100).toFixed(2) + "% of its pixels")
    }
}
