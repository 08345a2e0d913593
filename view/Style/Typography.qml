pragma Singleton
import QtQuick
import Tavrel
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

    property font h1: role(DefaultStyle.defaultFont, 32, Font.Bold)
    property font h2: role(DefaultStyle.defaultFont, 26, Font.Bold)
    property font h2m: role(DefaultStyle.defaultFont, 20, Font.Bold)
    property font h3: role(DefaultStyle.defaultFont, 20, Font.DemiBold)
    property font h3m: role(DefaultStyle.defaultFont, 16, Font.DemiBold)
    property font h4: role(DefaultStyle.defaultFont, 15, Font.DemiBold)
    property font emoji: role(DefaultStyle.defaultFont, 56, Font.Bold)
    property font eyebrow: Qt.font({
                                       "family": DefaultStyle.defaultFont,
                                       "pixelSize": Utils.getSizeWithScreenRatio(11),
                                       "weight": Font.DemiBold,
                                       "capitalization": Font.AllUppercase
                                   })
    property font p4: role(DefaultStyle.defaultFont, 11, Font.Medium)
    property font p3: role(DefaultStyle.defaultFont, 12, Font.Normal)
    property font p2: role(DefaultStyle.defaultFont, 13, Font.DemiBold)
    property font p2l: role(DefaultStyle.defaultFont, 14, Font.DemiBold)
    property font p1: role(DefaultStyle.defaultFont, 14, Font.Normal)
    property font p1i: Qt.font({
                                   "family": DefaultStyle.defaultFont,
                                   "pixelSize": Utils.getSizeWithScreenRatio(14),
                                   "weight": Font.Normal,
                                   "italic": true
                               })
    property font p1s: role(DefaultStyle.defaultFont, 13, Font.Normal)
    property font p1b: role(DefaultStyle.defaultFont, 15, Font.Normal)
    property font b1: role(DefaultStyle.defaultFont, 15, Font.DemiBold)
    property font b2: role(DefaultStyle.defaultFont, 14, Font.DemiBold)
    property font b3: role(DefaultStyle.defaultFont, 12, Font.DemiBold)
    // Tabular figures: the mono family has fixed-width digits.
    property font monoDialer: role(DefaultStyle.monoFont, 24, Font.DemiBold)
    property font monoKeypad: role(DefaultStyle.monoFont, 22, Font.DemiBold)
    property font monoNumber: role(DefaultStyle.monoFont, 14, Font.Medium)
    property font monoTimer: role(DefaultStyle.monoFont, 13, Font.Medium)
    property font f1: role(DefaultStyle.defaultFont, 11, Font.Bold)
    property font f1l: role(DefaultStyle.defaultFont, 10, Font.Medium)
    property font d1: role(DefaultStyle.defaultFont, 9, Font.DemiBold)
}
