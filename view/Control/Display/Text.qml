import QtQuick as Quick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Placeholder of the module's display text: the defaults the controls build on, as wide as its
// text, without the privacy masking of identityText.
Quick.Text {
    id: root

    property string identityText: ""
    property bool privacySensitive: false
    property real scaleLettersFactor: 1.0

    text: identityText
    font.family: DefaultStyle.defaultFont
    font.pixelSize: Utils.getSizeWithScreenRatio(10)
    font.weight: Typography.p1.weight
    color: DefaultStyle.main2_600
    textFormat: Quick.Text.PlainText
    wrapMode: Quick.Text.Wrap
    elide: Quick.Text.ElideRight
    Quick.Accessible.name: text
}
