import QtQuick
import QtTest
import Tavrel

TestCase {
    name: "DefaultStyle"

    // The ratio depends on the screen's aspect only and is capped at 0.98.
    function test_ratio_data() {
        return [
            { tag: "full hd", w: 1920, h: 1080, dp: 0.98 },
            { tag: "design canvas", w: 1512, h: 1007, dp: 0.98 },
            { tag: "16:10", w: 1680, h: 1050, dp: 0.98 },
            { tag: "5:4", w: 1280, h: 1024, dp: 0.8325066 },
            { tag: "4:3", w: 1024, h: 768, dp: 0.8880071 },
            { tag: "4:3 high density", w: 2048, h: 1536, dp: 0.8880071 },
            { tag: "portrait", w: 1080, h: 1920, dp: 0.3746280 }
        ]
    }
    function test_ratio(data) {
        fuzzyCompare(DefaultStyle.ratioOf(data.w, data.h), data.dp, 0.000001)
    }

    function test_ratioFollowsScreen() {
        fuzzyCompare(DefaultStyle.dp, DefaultStyle.ratioOf(Screen.width, Screen.height), 0.000001)
    }

    // Colour tokens by name, as native code and the style sets read them.
    function test_colourTokens_data() {
        return [
            { tag: "main1_500_main", token: "main1_500_main", value: "#c7f542" },
            { tag: "accent", token: "accent", value: "#c7f542" },
            { tag: "accentLime", token: "accentLime", value: "#c7f542" },
            { tag: "focusRingColor", token: "focusRingColor", value: "#c7f542" },
            { tag: "success_500_main", token: "success_500_main", value: "#c7f542" },
            { tag: "surfaceCanvas", token: "surfaceCanvas", value: "#000000" },
            { tag: "surfaceCard", token: "surfaceCard", value: "#111111" },
            { tag: "surfaceControl", token: "surfaceControl", value: "#161616" },
            { tag: "surfaceHover", token: "surfaceHover", value: "#1f1f1f" },
            { tag: "surfaceElevated", token: "surfaceElevated", value: "#202020" },
            { tag: "surfaceDanger", token: "surfaceDanger", value: "#1c0b0c" },
            { tag: "borderSubtle", token: "borderSubtle", value: "#222222" },
            { tag: "textIvory", token: "textIvory", value: "#f4f1e9" },
            { tag: "textDisabled", token: "textDisabled", value: "#6e6e6e" },
            { tag: "main1_100", token: "main1_100", value: "#1f260d" },
            { tag: "main1_700", token: "main1_700", value: "#b2df2e" },
            { tag: "grey_600 darker than grey_500", token: "grey_600", value: "#161616" },
            { tag: "grey_1000 black", token: "grey_1000", value: "#000000" },
            { tag: "danger_700 lighter", token: "danger_700", value: "#ef5350" },
            { tag: "info_500_main", token: "info_500_main", value: "#4aa8ff" },
            { tag: "account_status_yellow", token: "account_status_yellow", value: "#f59e0b" },
            { tag: "account_status_background_grey", token: "account_status_background_grey", value: "#161616" },
            { tag: "warning_600", token: "warning_600", value: "#f59e0b" },
            { tag: "placeholders", token: "placeholders", value: "#8a8882" }
        ]
    }
    function test_colourTokens(data) {
        verify(DefaultStyle[data.token] !== undefined, data.token + " missing")
        compare(String(Qt.darker(DefaultStyle[data.token], 1.0)), data.value)
    }

    // Legacy aliases are colour texts; primary tokens are colour values.
    function test_tokenTypes() {
        compare(typeof DefaultStyle.main2_600, "string")
        compare(DefaultStyle.main2_600, "#A0A0A0")
        compare(typeof DefaultStyle.textSecondary, "object")
        verify(Qt.colorEqual(DefaultStyle.textSecondary, DefaultStyle.main2_600))
    }

    function test_themes() {
        compare(DefaultStyle.themes["orange"].main500, "#C7F542")
        compare(DefaultStyle.themes["rururarezov"].main500, "#C7F542")
        compare(DefaultStyle.currentTheme, DefaultStyle.themes["rururarezov"])
        compare(Themes.themes, DefaultStyle.themes)
    }

    function test_sizesAndFonts() {
        compare(DefaultStyle.hairlineWidth, 1)
        compare(DefaultStyle.focusRingWidth, 2)
        compare([DefaultStyle.spaceXs, DefaultStyle.spaceSm, DefaultStyle.spaceMd, DefaultStyle.spaceLg,
                 DefaultStyle.spaceXl, DefaultStyle.space2xl], [4, 8, 12, 16, 24, 32])
        compare([DefaultStyle.radiusSm, DefaultStyle.radius, DefaultStyle.radiusLg, DefaultStyle.radiusPill],
                [6, 8, 12, 999])
        compare([DefaultStyle.durationFast, DefaultStyle.durationNormal], [120, 160])
        compare(DefaultStyle.defaultFont, "Geist")
        compare(DefaultStyle.monoFont, "Geist Mono")
        compare(DefaultStyle.flagFont, "Noto Color Emoji")
    }
}
