pragma Singleton
import QtQuick
import "qrc:/qt/qml/Tavrel/view/Style/styleAccess.js" as StyleAccess

// Design tokens of the module and the screen ratio every size is scaled by.
QtObject {
    id: root

    // Surfaces
    property color surfaceCanvas: "#000000"
    property color surfaceRail: "#0A0A0A"
    property color surfaceCard: "#111111"
    property color surfaceControl: "#161616"
    property color surfaceHover: "#1F1F1F"
    property color surfaceElevated: "#202020"
    property color surfaceDanger: "#1C0B0C"
    property color surfaceWarning: "#1C1507"

    // Borders and hairlines
    property color borderSubtle: "#222222"
    property color borderDefault: "#2A2A2A"
    property color hairline: "#2A2A2A"
    property real hairlineWidth: 1

    // Accent and focus ring
    property color accent: "#C7F542"
    property color accentLime: "#C7F542"
    property color accentHover: "#D4F868"
    property color accentPressed: "#B2DF2E"
    property color inkOnLime: "#000000"
    property color focusRingColor: "#C7F542"
    property real focusRingWidth: 2

    // Text
    property color textPrimary: "#FFFFFF"
    property color textIvory: "#F4F1E9"
    property color textSecondary: "#A0A0A0"
    property color textMuted: "#8A8882"
    property color textDisabled: "#6E6E6E"
    // Links in rich text, as in chat text
    property color linkColor: "#4AA8FF"

    // Spacing on a 4-pixel grid, unscaled
    property real spaceXs: 4
    property real spaceSm: 8
    property real spaceMd: 12
    property real spaceLg: 16
    property real spaceXl: 24
    property real space2xl: 32

    // Corner radii, unscaled
    property real radiusSm: 6
    property real radius: 8
    property real radiusLg: 12
    property real radiusPill: 999

    // Motion, in milliseconds
    property int durationFast: 120
    property int durationNormal: 160

    // Theme map; "orange" stays for theme keys stored by earlier versions and is never selected.
    property var themes: ({
            "rururarezov": {
                "main100": "#1F260D",
                "main200": "#2C3712",
                "main300": "#C7F542",
                "main500": "#C7F542",
                "main600": "#D4F868",
                "main700": "#B2DF2E"
            },
            "orange": {
                "main100": "#1F260D",
                "main200": "#2C3712",
                "main300": "#C7F542",
                "main500": "#C7F542",
                "main600": "#D4F868",
                "main700": "#B2DF2E"
            }
        })
    property var currentTheme: themes["rururarezov"]

    // Legacy aliases, colour texts
    property var main1_100: currentTheme.main100
    property var main1_200: currentTheme.main200
    property var main1_300: currentTheme.main300
    property var main1_500_main: currentTheme.main500
    property var main1_600: currentTheme.main600
    property var main1_700: currentTheme.main700

    property var main2_0: "#000000"
    property var main2_100: "#111111"
    property var main2_200: "#161616"
    property var main2_300: "#1F1F1F"
    property var main2_400: "#2A2A2A"
    property var main2_500_main: "#A0A0A0"
    property var main2_600: "#A0A0A0"
    property var main2_700: "#D6D3CB"
    property var main2_800: "#F4F1E9"
    property var main2_900: "#FFFFFF"

    property var grey_0: "#000000"
    property var grey_100: "#0A0A0A"
    property var grey_200: "#111111"
    property var grey_300: "#2A2A2A"
    property var grey_400: "#6E6E6E"
    property var grey_500: "#A0A0A0"
    property var grey_600: "#161616"
    property var grey_850: "#F4F1E9"
    property var grey_900: "#000000"
    property var grey_1000: "#000000"

    property var keypad_surface: "#111111"
    property var keypad_field: "#161616"
    property var keypad_border: "#2A2A2A"
    property var keypad_text: "#F4F1E9"
    property var keypad_text_muted: "#A0A0A0"
    property var keypad_icon: "#F4F1E9"
    property var keypad_icon_disabled: "#6E6E6E"

    property var warning_500_main: "#F59E0B"
    property var warning_600: "#F59E0B"
    property var warning_700: "#D97706"
    property var danger_500_main: "#E53935"
    property var danger_700: "#EF5350"
    property var danger_900: "#C62828"
    property var success_500_main: "#C7F542"
    property var success_700: "#A8D522"
    property var success_900: "#24300A"
    property var info_500_main: "#4AA8FF"
    property var info_800_main: "#02528D"

    property var vue_meter_light_green: "#C7F542"
    property var vue_meter_dark_green: "#A8D522"

    property var account_status_green: "#C7F542"
    property var account_status_background_green: "#1F260D"
    property var account_status_yellow: "#F59E0B"
    property var account_status_background_yellow: "#1C1507"
    property var account_status_red: "#E53935"
    property var account_status_background_red: "#1C0B0C"
    property var account_status_grey: "#A0A0A0"
    property var account_status_background_grey: "#161616"

    // Font families
    property string defaultFont: "Geist"
    property string monoFont: "Geist Mono"
    property string fallbackFont: "Noto Sans"
    property string emojiFont: "Noto Color Emoji"
    property string flagFont: "Noto Color Emoji"

    property var numericPadPressedButtonColor: "#C7F542"
    property var groupCallButtonColor: "#C7F542"
    property var placeholders: "#8A8882"

    // Screen ratio: the primary screen's aspect over the design canvas's, capped.
    property real defaultWidth: 1512.0
    property real defaultHeight: 1007.0
    property real maxDp: 0.98
    property real dp: ratioOf(Screen.width, Screen.height)

    // The ratio for a screen of width by height; it depends only on the aspect.
    function ratioOf(width: real, height: real): real {
        return Math.min((width / height) / (defaultWidth / defaultHeight), maxDp)
    }

    onDpChanged: {
        console.debug("Screen ratio changed", dp)
        const app = StyleAccess.application()
        if (app && typeof app.setScreenRatio === "function")
            app.setScreenRatio(dp)
    }
}
