import QtQuick
import QtQuick.Layouts
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "ButtonPresets"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 400
    height: 300

    Component { id: big; BigButton {} }
    Component { id: medium; MediumButton {} }
    Component { id: small; SmallButton {} }
    Component { id: round; RoundButton {} }
    // A full-width button in a form's column, as the sign-in page's Connect is.
    Component {
        id: formColumn
        ColumnLayout {
            width: 380
            property alias button: formButton
            BigButton {
                id: formButton
                Layout.fillWidth: true
                Layout.preferredHeight: 47
                text: "Connect"
            }
        }
    }

    function cleanup() {
        DefaultStyle.dp = 0.98
    }

    function component(name) {
        return { "big": big, "medium": medium, "small": small, "round": round }[name]
    }

    // Fonts, paddings and icon sizes of the presets, scaled.
    function test_presets_data() {
        return [
            { tag: "big", preset: "big", size: 15, weight: Font.DemiBold, h: 20, v: 11, icon: 24 },
            { tag: "medium", preset: "medium", size: 14, weight: Font.DemiBold, h: 16, v: 10, icon: 16 },
            { tag: "small", preset: "small", size: 12, weight: Font.DemiBold, h: 12, v: 6, icon: 14 },
            { tag: "big at 5:4", preset: "big", dp: 0.8325, size: 12, weight: Font.DemiBold, h: 17, v: 9, icon: 20 },
            { tag: "round", preset: "round", size: 13, weight: Font.Normal, h: 18, v: 16, icon: 24 }
        ]
    }
    function test_presets(data) {
        if (data.dp)
            DefaultStyle.dp = data.dp
        var button = createTemporaryObject(component(data.preset), root, { "text": "Label" })
        compare(button.textSize, data.size)
        compare(button.textWeight, data.weight)
        compare(button.leftPadding, data.h)
        compare(button.rightPadding, data.h)
        compare(button.topPadding, data.v)
        compare(button.bottomPadding, data.v)
        compare(button.icon.width, data.icon)
        compare(button.icon.height, data.icon)
        var label = Finder.find(button, "label")
        compare(label.font.pixelSize, data.size)
    }

    // A big text button is as wide as its text plus 40 and as high as one line plus 22.
    function test_bigImplicitSize() {
        var button = createTemporaryObject(big, root, { "text": "Connect" })
        var label = Finder.find(button, "label")
        fuzzyCompare(button.implicitWidth, label.implicitWidth + 40, 0.001)
        fuzzyCompare(button.implicitHeight, label.implicitHeight + 22, 0.001)
    }

    function test_roundShape() {
        var button = createTemporaryObject(round, root, { "width": 56 })
        compare(button.height, 56)
        compare(button.radius, 112)
        var fill = Finder.find(button.background, "fill")
        compare(fill.width, fill.height)
        var iconOnly = createTemporaryObject(round, root, { "icon.source": AppIcons.phone })
        compare(iconOnly.width, iconOnly.leftPadding + iconOnly.rightPadding)
        compare(iconOnly.height, iconOnly.width)
    }

    function test_smallIconAndText() {
        var button = createTemporaryObject(small, root, { "text": "Add", "icon.source": AppIcons.plusCircle })
        var icon = Finder.find(button, "icon")
        compare(icon.width, 14)
        compare(icon.height, 14)
        compare(button.spacing, 8)
    }

    // A full-width button whose text changes while it is disabled and back (Connect, then
    // "Connecting…" during a sign-in, then Connect again): its label spans the button and shows
    // the whole text, centred, every time.
    function test_fullWidthTextChanges() {
        const column = createTemporaryObject(formColumn, root)
        const button = column.button
        frames.waitForRendering(column)
        for (const step of [{ "text": "Connecting\u2026", "enabled": false }, { "text": "Connect", "enabled": true },
                            { "text": "Connecting\u2026", "enabled": false }, { "text": "Connect", "enabled": true }]) {
            button.enabled = step.enabled
            button.text = step.text
            frames.waitForRendering(column)
            const label = Finder.find(button, "label")
            compare(label.text, step.text)
            fuzzyCompare(label.width, button.availableWidth, 0.5)
            verify(!label.cut, step.text + " cut at " + label.width + " of " + label.implicitWidth)
            verify(label.truncated === false, step.text + " truncated")
            compare(label.horizontalAlignment, Text.AlignHCenter)
            const left = label.mapToItem(button, 0, 0).x
            fuzzyCompare(left, button.leftPadding, 0.5)
        }
    }
}
