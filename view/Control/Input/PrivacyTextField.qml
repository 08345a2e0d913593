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

    // While masking applies, the field's own cursor takes the text's colour, transparent then,
    // and stands where the password echo puts it, whose dots are wider than the masked digits:
    // the overlay draws a cursor of its own at the caret's place in the masked text. Out of
    // masking the field's own cursor stays, whose blink costs the idle window less than an item's.
    Quick.Text {
        id: overlay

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

        Loader {
            active: root.privacyActive
            sourceComponent: maskedCursor
        }
    }

    Component {
        id: maskedCursor

        Rectangle {
            id: cursor

            property bool blinkShown: true
            // The masked text keeps the raw text's characters one for one; a longer value is
            // drawn from its end (elided at the left), the cursor then kept inside the field.
            readonly property real textLeft: overlay.horizontalAlignment === Quick.Text.AlignRight ? overlay.width - overlay.contentWidth
                                           : overlay.horizontalAlignment === Quick.Text.AlignHCenter ? (overlay.width - overlay.contentWidth) / 2
                                           : 0

            objectName: "cursor"
            x: Math.max(0, Math.min(overlay.width - width, textLeft + before.advanceWidth))
            y: root.cursorRectangle.y - root.topPadding
            width: 1
            height: root.cursorRectangle.height
            color: root.privacyTextColor
            visible: root.cursorVisible && blinkShown

            Quick.TextMetrics {
                id: before

                font: root.font
                text: root.privacyDisplayText.substring(0, Math.min(root.cursorPosition, root.privacyDisplayText.length))
            }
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
}
