import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

TestCase {
    name: "ButtonStyle"

    function hex(value) {
        return value === undefined ? "absent" : String(Qt.darker(value, 1.0))
    }

    // Every entry a button reads, set by set; "absent" where the set gives no value.
    function test_entries_data() {
        return [
            { tag: "main color", set: "main", group: "color", values: ["#c7f542", "#d4f868", "#b2df2e", "absent"] },
            { tag: "main border", set: "main", group: "borderColor", keys: ["normal", "keybaordFocused"], values: ["#00000000", "#ffffff"] },
            { tag: "main text", set: "main", group: "text", values: ["#000000", "#000000", "#000000", "absent"] },
            { tag: "secondary color", set: "secondary", group: "color", values: ["#161616", "#1f1f1f", "#2a2a2a", "absent"] },
            { tag: "secondary border", set: "secondary", group: "borderColor", keys: ["normal", "keybaordFocused"], values: ["#2a2a2a", "#c7f542"] },
            { tag: "secondary text", set: "secondary", group: "text", values: ["#f4f1e9", "#ffffff", "#ffffff", "absent"] },
            { tag: "player color", set: "player", group: "color", values: ["#161616", "#1f1f1f", "#1f260d", "absent"] },
            { tag: "player image", set: "player", group: "image", values: ["#c7f542", "#d4f868", "#b2df2e", "absent"] },
            { tag: "tertiary color", set: "tertiary", group: "color", values: ["#1f260d", "#2c3712", "#1f1f1f", "absent"] },
            { tag: "tertiary text", set: "tertiary", group: "text", values: ["#c7f542", "#d4f868", "#c7f542", "absent"] },
            { tag: "grey border", set: "grey", group: "borderColor", keys: ["normal", "keybaordFocused"], values: ["#2a2a2a", "#c7f542"] },
            { tag: "phoneRed color", set: "phoneRed", group: "color", values: ["#e53935", "#ef5350", "#c62828", "absent"] },
            { tag: "phoneRed image", set: "phoneRed", group: "image", values: ["#ffffff", "#ffffff", "#ffffff", "absent"] },
            { tag: "phoneGreen border", set: "phoneGreen", group: "borderColor", keys: ["normal", "keybaordFocused"], values: ["#00000000", "#ffffff"] },
            { tag: "checkable color", set: "checkable", group: "color", values: ["#161616", "#1f1f1f", "#2a2a2a", "#1f260d"] },
            { tag: "checkable image", set: "checkable", group: "image", values: ["#f4f1e9", "#ffffff", "#c7f542", "#c7f542"] },
            { tag: "noBackground color", set: "noBackground", group: "color", values: ["#00000000", "#1f1f1f", "#2a2a2a", "#1f260d"] },
            { tag: "noBackground image", set: "noBackground", group: "image", values: ["#a0a0a0", "#ffffff", "#ffffff", "#c7f542"] },
            { tag: "noBackgroundLight text", set: "noBackgroundLight", group: "text", keys: ["normal", "hovered"], values: ["#f4f1e9", "#ffffff"] },
            { tag: "noBackgroundRed color", set: "noBackgroundRed", group: "color", values: ["#00000000", "#1c0b0c", "#1c0b0c", "absent"] },
            { tag: "noBackgroundRed image", set: "noBackgroundRed", group: "image", values: ["#e53935", "#ef5350", "#c62828", "#c62828"] },
            { tag: "noBackgroundOrange color", set: "noBackgroundOrange", group: "color", values: ["#00000000", "#1f260d", "#2c3712", "absent"] },
            { tag: "popupButton image", set: "popupButton", group: "image", values: ["#f4f1e9", "#ffffff", "#ffffff", "absent"] },
            { tag: "hoveredBackground image", set: "hoveredBackground", group: "image", values: ["#a0a0a0", "#ffffff", "#ffffff", "absent"] },
            { tag: "hoveredBackground text", set: "hoveredBackground", group: "text", values: ["#f4f1e9", "#ffffff", "#ffffff", "absent"] },
            { tag: "hoveredBackgroundRed color", set: "hoveredBackgroundRed", group: "color", values: ["#00000000", "#1c0b0c", "#1c0b0c", "absent"] },
            { tag: "numericPad text", set: "numericPad", group: "text", values: ["#ffffff", "#ffffff", "#c7f542", "absent"] },
            { tag: "numericPadDark text", set: "numericPadDark", group: "text", values: ["#f4f1e9", "#ffffff", "#c7f542", "absent"] },
            { tag: "toast color", set: "toast", group: "color", values: ["#111111", "#1f1f1f", "#1f1f1f", "absent"] },
            { tag: "toast text", set: "toast", group: "text", values: ["#c7f542", "absent", "#a8d522", "absent"] },
            { tag: "toast border", set: "toast", group: "borderColor", keys: ["normal", "keybaordFocused"], values: ["#c7f542", "#c7f542"] },
            { tag: "securityToast border", set: "securityToast", group: "borderColor", keys: ["normal"], values: ["#4aa8ff"] },
            { tag: "securityToastError color", set: "securityToastError", group: "color", values: ["#1c0b0c", "#1c0b0c", "#1c0b0c", "absent"] },
            { tag: "whiteSelected color", set: "whiteSelected", group: "color", keys: ["normal", "hovered", "pressed", "selected"], values: ["#000000", "#111111", "absent", "#161616"] },
            { tag: "whiteSelected border", set: "whiteSelected", group: "borderColor", keys: ["normal", "keybaordFocused"], values: ["absent", "#c7f542"] },
            { tag: "hoveredBackgroundBis color", set: "hoveredBackgroundBis", group: "color", values: ["#00000000", "#1f1f1f", "#1f1f1f", "absent"] }
        ]
    }
    function test_entries(data) {
        var keys = data.keys || ["normal", "hovered", "pressed", "checked"]
        var group = ButtonStyle[data.set][data.group]
        verify(group !== undefined, data.set + " has no " + data.group)
        for (var i = 0; i < keys.length; ++i)
            compare(hex(group[keys[i]]), data.values[i], data.set + "." + data.group + "." + keys[i])
    }

    // Sets without a group leave the whole group to the button's fallbacks.
    function test_missingGroups_data() {
        return [
            { tag: "numericPad image", set: "numericPad", group: "image" },
            { tag: "toast image", set: "toast", group: "image" },
            { tag: "whiteSelected text", set: "whiteSelected", group: "text" },
            { tag: "whiteSelected image", set: "whiteSelected", group: "image" },
            { tag: "hoveredBackgroundBis text", set: "hoveredBackgroundBis", group: "text" },
            { tag: "securityToastError image", set: "securityToastError", group: "image" }
        ]
    }
    function test_missingGroups(data) {
        compare(ButtonStyle[data.set][data.group], undefined)
    }

    // The copies hold their base's entries, share its groups and differ by identity only.
    function test_copies_data() {
        return [
            { tag: "main", copy: "mainLightBorder", base: "main" },
            { tag: "phoneGreen", copy: "phoneGreenLightBorder", base: "phoneGreen" },
            { tag: "phoneRed", copy: "phoneRedLightBorder", base: "phoneRed" },
            { tag: "noBackground", copy: "noBackgroundLightBorder", base: "noBackground" }
        ]
    }
    function test_copies(data) {
        var copy = ButtonStyle[data.copy]
        var base = ButtonStyle[data.base]
        verify(copy !== base)
        compare(Object.keys(copy).sort(), Object.keys(base).sort())
        for (var key in base)
            verify(copy[key] === base[key], key)
    }

    function test_icons() {
        compare(ButtonStyle.phoneRed.iconSource, "image://internal/phone-disconnect.svg")
        compare(ButtonStyle.phoneRedLightBorder.iconSource, "image://internal/phone-disconnect.svg")
        compare(ButtonStyle.phoneGreen.iconSource, "image://internal/phone.svg")
        compare(ButtonStyle.phoneGreenLightBorder.iconSource, "image://internal/phone.svg")
        compare(ButtonStyle.main.iconSource, undefined)
        compare(ButtonStyle.noSuchSet, undefined)
    }

    // 22 named sets and four copies.
    function test_setCount() {
        var sets = ["main", "secondary", "player", "tertiary", "grey", "phoneRed", "phoneGreen", "checkable",
                    "noBackgroundLight", "noBackground", "noBackgroundRed", "noBackgroundOrange", "popupButton",
                    "hoveredBackground", "hoveredBackgroundRed", "numericPad", "numericPadDark", "toast",
                    "securityToast", "securityToastError", "whiteSelected", "hoveredBackgroundBis",
                    "mainLightBorder", "phoneRedLightBorder", "phoneGreenLightBorder", "noBackgroundLightBorder"]
        for (var i = 0; i < sets.length; ++i)
            verify(typeof ButtonStyle[sets[i]] === "object", sets[i])
    }
}
