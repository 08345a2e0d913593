pragma Singleton
import QtQuick
import "qrc:/qt/qml/Tavrel/view/Style/styleAccess.js" as StyleAccess
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The font roles of the module; every pixel size is scaled by the screen ratio and follows it.
QtObject {
    function role(family: string, size: real, weight: int): font {
        return Qt.font({
                           "family": family,
                           "pixelSize": Utils.getSizeWithScreenRatio(size),
                           "weight": weight
                       })
    }

    property font h1: role(StyleAccess.defaultStyle().defaultFont, 32, Font.Bold)
    property font h2: role(StyleAccess.defaultStyle().defaultFont, 26, Font.Bold)
    property font h2m: role(StyleAccess.defaultStyle().defaultFont, 20, Font.Bold)
    property font h3: role(StyleAccess.defaultStyle().defaultFont, 20, Font.DemiBold)
    property font h3m: role(StyleAccess.defaultStyle().defaultFont, 16, Font.DemiBold)
    property font h4: role(StyleAccess.defaultStyle().defaultFont, 15, Font.DemiBold)
    property font emoji: role(StyleAccess.defaultStyle().defaultFont, 56, Font.Bold)
    property font eyebrow: Qt.font({
                                       "family": StyleAccess.defaultStyle().defaultFont,
                                       "pixelSize": Utils.getSizeWithScreenRatio(11),
                                       "weight": Font.DemiBold,
                                       "capitalization": Font.AllUppercase
                                   })
    property font p4: role(StyleAccess.defaultStyle().defaultFont, 11, Font.Medium)
    property font p3: role(StyleAccess.defaultStyle().defaultFont, 12, Font.Normal)
    property font p2: role(StyleAccess.defaultStyle().defaultFont, 13, Font.DemiBold)
    property font p2l: role(StyleAccess.defaultStyle().defaultFont, 14, Font.DemiBold)
    property font p1: role(StyleAccess.defaultStyle().defaultFont, 14, Font.Normal)
    property font p1i: Qt.font({
                                   "family": StyleAccess.defaultStyle().defaultFont,
                                   "pixelSize": Utils.getSizeWithScreenRatio(14),
                                   "weight": Font.Normal,
                                   "italic": true
                               })
    property font p1s: role(StyleAccess.defaultStyle().defaultFont, 13, Font.Normal)
    property font p1b: role(StyleAccess.defaultStyle().defaultFont, 15, Font.Normal)
    property font b1: role(StyleAccess.defaultStyle().defaultFont, 15, Font.DemiBold)
    property font b2: role(StyleAccess.defaultStyle().defaultFont, 14, Font.DemiBold)
    property font b3: role(StyleAccess.defaultStyle().defaultFont, 12, Font.DemiBold)
    // Tabular figures: the mono family has fixed-width digits.
    property font monoDialer: role(StyleAccess.defaultStyle().monoFont, 24, Font.DemiBold)
    property font monoKeypad: role(StyleAccess.defaultStyle().monoFont, 22, Font.DemiBold)
    property font monoNumber: role(StyleAccess.defaultStyle().monoFont, 14, Font.Medium)
    property font monoTimer: role(StyleAccess.defaultStyle().monoFont, 13, Font.Medium)
    property font f1: role(StyleAccess.defaultStyle().defaultFont, 11, Font.Bold)
    property font f1l: role(StyleAccess.defaultStyle().defaultFont, 10, Font.Medium)
    property font d1: role(StyleAccess.defaultStyle().defaultFont, 9, Font.DemiBold)
}
