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

    // While masking applies, the cursor is an item of its own in the drawn text's colour: the
    // field's own cursor takes the text's colour, transparent then. Out of it the field's own
    // cursor stays, whose blink costs the idle window less than an item's.
    cursorDelegate: privacyActive ? maskedCursor : null
    // The field's own blink stops while a cursor item exists and starts again only when the
    // cursor shows anew: shown anew at each switch, it blinks either way.
    onPrivacyActiveChanged: {
        if (cursorVisible) {
            cursorVisible = false
            cursorVisible = true
        }
    }

    Component {
        id: maskedCursor

        Rectangle {
            id: cursor

            property bool blinkShown: true

            objectName: "cursor"
            width: 1
            color: root.privacyTextColor
            visible: root.cursorVisible && blinkShown

            Timer {
                id: blink

                interval: Math.max(1, Qt.styleHints.cursorFlashTime / 2)
                repeat: true
                // A flash time under 2 ms asks for a cursor that does not blink.
                running: root.cursorVisible && Qt.styleHints.cursorFlashTime >= 2
                onRunningChanged: cursor.blinkShown = true
                onTriggered: cursor.blinkShown = !cursor.blinkShown
            }
            Connections {
                target: root
                function onCursorPositionChanged(): void {
                    cursor.blinkShown = true
                    if (blink.running)
                        blink.restart()
                }
            }
        }
    }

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
