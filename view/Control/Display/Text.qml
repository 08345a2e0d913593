import QtQuick as Quick
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The module's text: the default look of every text on screen (font, colour, plain text,
// wrapping, eliding), as wide as its whole text on one line unless the host constrains it.
// A host hands an identity through identityText with privacySensitive set: its digits are then
// masked under privacy mode, on screen and (masked once more) in the accessible name.
Quick.Text {
    id: root

    // Vertical stretch of the drawn glyphs, from the top-left corner; geometry unchanged.
    property real scaleLettersFactor: 1.0
    property string identityText: ""
    property bool privacySensitive: false
    // The width is the whole text's on one line, measured below. A host that gives the width
    // itself (a filling layout, anchors, an explicit width) turns this off: the meter shaped
    // every new text a second time (in every row of a list shown anew or rebound).
    property bool widthFromText: true

    text: privacySensitive ? UtilsCpp.maskPhone(identityText, SettingsCpp.privacyMode) : identityText
    // Without the meter, the text's own natural width until its host sizes it: a width of
    // nothing elided a row's name to its ellipsis, and the ellipsis's line (another font's, in
    // a name with a direction override) then stood for the text's height.
    width: widthFromText ? txtMeter.advanceWidth : implicitWidth
    font.family: DefaultStyle.defaultFont
    font.pixelSize: Utils.getSizeWithScreenRatio(10)
    font.weight: Typography.p1.weight
    color: DefaultStyle.main2_600
    textFormat: Quick.Text.PlainText
    wrapMode: Quick.Text.Wrap
    elide: Quick.Text.ElideRight
    transformOrigin: Quick.Item.TopLeft
    transform: Quick.Scale {
        xScale: 1
        yScale: root.scaleLettersFactor
    }
    // Masked on the shown text, so a screen reader reads no digit that privacy mode hides.
    Quick.Accessible.name: privacySensitive ? UtilsCpp.maskPhone(text, SettingsCpp.privacyMode) : text

    Quick.TextMetrics {
        id: txtMeter
        text: root.widthFromText ? root.text : ""
        font: root.font
    }
}
