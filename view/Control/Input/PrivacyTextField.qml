import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import UtilsCpp

// The base of the single-line inputs: while the field is privacy-sensitive and privacy mode is
// on, `text` keeps the raw value (dialing and validation read it) and only a masked copy is
// drawn, over a field that runs in password echo so that neither copying nor the accessible
// text interface hands out the raw value.
Control.TextField {
    id: root

    property bool privacySensitive: false
    property bool privacyMode: false
    readonly property bool privacyActive: privacySensitive && privacyMode
    property color privacyTextColor: palette.text
    // The text as drawn: the raw text, or its masked copy while masking applies.
    readonly property string privacyDisplayText: UtilsCpp.maskPhone(text, privacyActive)

    echoMode: privacyActive ? Control.TextField.Password : Control.TextField.Normal
    passwordMaskDelay: 0
    color: privacyActive ? "transparent" : privacyTextColor
    selectedTextColor: privacyActive ? "transparent" : palette.highlightedText
    selectionColor: privacyActive ? "transparent" : palette.highlight
    Accessible.name: privacyActive ? privacyDisplayText : ""

    Quick.Text {
        objectName: "privacyOverlay"
        visible: root.privacyActive
        x: root.leftPadding
        y: root.topPadding
        width: Math.max(0, root.width - root.leftPadding - root.rightPadding)
        height: Math.max(0, root.height - root.topPadding - root.bottomPadding)
        text: root.privacyDisplayText
        textFormat: Quick.Text.PlainText
        font: root.font
        color: root.privacyTextColor
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: root.verticalAlignment
        elide: Quick.Text.ElideLeft
        clip: true
        Accessible.ignored: true
    }
}
