.pragma library
.import QtQuick 2.15 as QtQuick
.import Tavrel 1.0 as Tavrel

// The named style sets of the buttons: colours per state and two default icons. Evaluated once
// per engine from the tokens then in force; every importer shares the same objects, so a set
// may be recognised by identity.

function _s() {
    return Tavrel.DefaultStyle
}

function _or(token, fallback) {
    var value = _s()[token]
    return value === null || value === undefined ? _s()[fallback] : value
}

function _canvas() {
    return _or("surfaceCanvas", "grey_0")
}
function _card() {
    return _or("surfaceCard", "grey_100")
}
function _ctrl() {
    return _or("surfaceControl", "grey_100")
}
function _hover() {
    return _or("surfaceHover", "main2_200")
}
function _border() {
    return _or("borderDefault", "hairline")
}
function _focus() {
    return _or("focusRingColor", "main2_900")
}
function _ivory() {
    return _or("textIvory", "main2_900")
}
function _muted() {
    return _or("textSecondary", "main2_600")
}
function _accent() {
    return _or("accentLime", "main1_500_main")
}
function _dangerBg() {
    return _or("surfaceDanger", "grey_100")
}

var _transparent = "#00000000"

var main = {
    "color": {
        "normal": _s().main1_500_main,
        "hovered": _s().main1_600,
        "pressed": _s().main1_700
    },
    "borderColor": {
        "normal": _transparent,
        "keybaordFocused": _s().main2_900
    },
    "text": {
        "normal": _s().grey_0,
        "hovered": _s().grey_0,
        "pressed": _s().grey_0
    },
    "image": {
        "normal": _s().grey_0,
        "hovered": _s().grey_0,
        "pressed": _s().grey_0
    }
}

var phoneGreen = {
    "iconSource": Tavrel.AppIcons.phone,
    "color": main.color,
    "borderColor": main.borderColor,
    "text": main.text,
    "image": main.image
}

var phoneRed = {
    "iconSource": Tavrel.AppIcons.endCall,
    "color": {
        "normal": _s().danger_500_main,
        "hovered": _s().danger_700,
        "pressed": _s().danger_900
    },
    "borderColor": {
        "normal": _transparent,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().main2_900,
        "hovered": _s().main2_900,
        "pressed": _s().main2_900
    },
    "image": {
        "normal": _s().main2_900,
        "hovered": _s().main2_900,
        "pressed": _s().main2_900
    }
}

var secondary = {
    "color": {
        "normal": _ctrl(),
        "hovered": _hover(),
        "pressed": _border()
    },
    "borderColor": {
        "normal": _s().hairline,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _ivory(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900
    },
    "image": {
        "normal": _ivory(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900
    }
}

var grey = {
    "color": secondary.color,
    "borderColor": {
        "normal": _border(),
        "keybaordFocused": _focus()
    },
    "text": secondary.text,
    "image": secondary.image
}

var player = {
    "color": {
        "normal": _ctrl(),
        "hovered": _hover(),
        "pressed": _s().main1_100
    },
    "borderColor": {
        "normal": _border(),
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().main1_500_main,
        "hovered": _s().main1_600,
        "pressed": _s().main1_700
    },
    "image": {
        "normal": _s().main1_500_main,
        "hovered": _s().main1_600,
        "pressed": _s().main1_700
    }
}

var tertiary = {
    "color": {
        "normal": _s().main1_100,
        "hovered": _s().main1_200,
        "pressed": _hover()
    },
    "borderColor": {
        "normal": _border(),
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().main1_500_main,
        "hovered": _s().main1_600,
        "pressed": _s().main1_500_main
    },
    "image": {
        "normal": _s().main1_500_main,
        "hovered": _s().main1_600,
        "pressed": _s().main1_500_main
    }
}

var checkable = {
    "color": {
        "normal": _ctrl(),
        "hovered": _hover(),
        "pressed": _border(),
        "checked": _s().main1_100
    },
    "borderColor": {
        "normal": _border(),
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _ivory(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900
    },
    "image": {
        "normal": _ivory(),
        "hovered": _s().main2_900,
        "pressed": _accent(),
        "checked": _accent()
    }
}

var numericPad = {
    "color": {
        "normal": _ctrl(),
        "hovered": _hover(),
        "pressed": _border()
    },
    "borderColor": {
        "normal": _border(),
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().main2_900,
        "hovered": _s().main2_900,
        "pressed": _accent()
    }
}

var numericPadDark = {
    "color": numericPad.color,
    "borderColor": numericPad.borderColor,
    "text": {
        "normal": _s().keypad_text,
        "hovered": _s().main2_900,
        "pressed": _accent()
    }
}

var noBackground = {
    "color": {
        "normal": _transparent,
        "hovered": _hover(),
        "pressed": _border(),
        "checked": _s().main1_100
    },
    "borderColor": {
        "normal": _transparent,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _muted(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900,
        "checked": _s().main1_500_main
    },
    "image": {
        "normal": _muted(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900,
        "checked": _s().main1_500_main
    }
}

var noBackgroundLight = {
    "color": noBackground.color,
    "borderColor": noBackground.borderColor,
    "text": {
        "normal": _ivory(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900,
        "checked": _s().main1_500_main
    },
    "image": {
        "normal": _ivory(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900,
        "checked": _s().main1_500_main
    }
}

var noBackgroundRed = {
    "color": {
        "normal": _transparent,
        "hovered": _dangerBg(),
        "pressed": _dangerBg()
    },
    "borderColor": {
        "normal": _transparent,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().danger_500_main,
        "hovered": _s().danger_700,
        "pressed": _s().danger_900
    },
    "image": {
        "normal": _s().danger_500_main,
        "hovered": _s().danger_700,
        "pressed": _s().danger_900,
        "checked": _s().danger_900
    }
}

var noBackgroundOrange = {
    "color": {
        "normal": _transparent,
        "hovered": _s().main1_100,
        "pressed": _s().main1_200
    },
    "borderColor": {
        "normal": _transparent,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().main1_500_main,
        "hovered": _s().main1_600,
        "pressed": _s().main1_700
    },
    "image": {
        "normal": _s().main1_500_main,
        "hovered": _s().main1_600,
        "pressed": _s().main1_700
    }
}

var popupButton = {
    "color": {
        "normal": _transparent,
        "hovered": _hover(),
        "pressed": _border()
    },
    "borderColor": {
        "normal": _transparent,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _ivory(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900
    },
    "image": {
        "normal": _ivory(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900
    }
}

var hoveredBackground = {
    "color": popupButton.color,
    "borderColor": popupButton.borderColor,
    "text": popupButton.text,
    "image": {
        "normal": _muted(),
        "hovered": _s().main2_900,
        "pressed": _s().main2_900
    }
}

var hoveredBackgroundRed = {
    "color": {
        "normal": _transparent,
        "hovered": _dangerBg(),
        "pressed": _dangerBg()
    },
    "borderColor": {
        "normal": _transparent,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().danger_500_main,
        "hovered": _s().danger_700,
        "pressed": _s().danger_900
    },
    "image": {
        "normal": _s().danger_500_main,
        "hovered": _s().danger_700,
        "pressed": _s().danger_900
    }
}

var hoveredBackgroundBis = {
    "color": {
        "normal": _transparent,
        "hovered": _hover(),
        "pressed": _hover()
    },
    "borderColor": {
        "keybaordFocused": _focus()
    }
}

var toast = {
    "color": {
        "normal": _card(),
        "hovered": _hover(),
        "pressed": _hover()
    },
    "borderColor": {
        "normal": _s().success_500_main,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().success_500_main,
        "pressed": _s().success_700
    }
}

var securityToast = {
    "color": {
        "normal": _card(),
        "hovered": _hover(),
        "pressed": _hover()
    },
    "borderColor": {
        "normal": _s().info_500_main,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().info_500_main,
        "pressed": _s().info_500_main
    }
}

var securityToastError = {
    "color": {
        "normal": _dangerBg(),
        "hovered": _dangerBg(),
        "pressed": _dangerBg()
    },
    "borderColor": {
        "normal": _s().danger_500_main,
        "keybaordFocused": _focus()
    },
    "text": {
        "normal": _s().danger_500_main,
        "pressed": _s().danger_500_main
    }
}

var whiteSelected = {
    "color": {
        "normal": _canvas(),
        "hovered": _card(),
        "selected": _ctrl()
    },
    "borderColor": {
        "keybaordFocused": _focus()
    }
}

// A new object with the entries of `base` over a keyboard-focus border colour; the groups are
// the base's own objects, so the copy differs from its base by identity only.
function _copy(base) {
    var copy = {
        "borderColor": {
            "keybaordFocused": _focus()
        }
    }
    for (var key in base)
        copy[key] = base[key]
    return copy
}

var mainLightBorder = _copy(main)
var phoneGreenLightBorder = _copy(phoneGreen)
var phoneRedLightBorder = _copy(phoneRed)
var noBackgroundLightBorder = _copy(noBackground)
