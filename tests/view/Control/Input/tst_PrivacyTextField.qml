import QtQuick
import QtTest
import UtilsCpp
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "PrivacyTextField"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: field
        PrivacyTextField {
            width: 200
            height: 40
            leftPadding: 10
            rightPadding: 10
            privacyTextColor: "#123456"
        }
    }

    TextMetrics {
        id: metrics
    }

    function overlay(control) {
        return Finder.findObject(control, "privacyOverlay")
    }

    // What is drawn and what text holds, for each combination of the two switches.
    function test_masking_data() {
        return [
            { tag: "off", sensitive: false, mode: false, text: "0123456789", active: false, shown: "0123456789" },
            { tag: "mode only", sensitive: false, mode: true, text: "0123456789", active: false, shown: "0123456789" },
            { tag: "sensitive only", sensitive: true, mode: false, text: "0123456789", active: false, shown: "0123456789" },
            { tag: "number", sensitive: true, mode: true, text: "0123456789", active: true, shown: "*******789" },
            { tag: "grouped", sensitive: true, mode: true, text: "+12 345 678 90", active: true, shown: "+** *** **8 90" },
            { tag: "short", sensitive: true, mode: true, text: "123", active: true, shown: "***" },
            { tag: "name", sensitive: true, mode: true, text: "Front desk", active: true, shown: "Front desk" }
        ]
    }
    function test_masking(data) {
        var control = createTemporaryObject(field, root, { "privacySensitive": data.sensitive, "privacyMode": data.mode, "text": data.text })
        compare(control.text, data.text, "the raw value stays in text")
        compare(control.privacyActive, data.active)
        compare(control.privacyDisplayText, data.shown)
        var cover = overlay(control)
        compare(cover.visible, data.active)
        if (data.active) {
            compare(control.echoMode, TextInput.Password)
            compare(control.passwordMaskDelay, 0)
            compare(Finder.hex(control.color), "#00000000")
            compare(Finder.hex(control.selectedTextColor), "#00000000")
            compare(Finder.hex(control.selectionColor), "#00000000")
            compare(cover.text, data.shown)
            compare(Finder.hex(cover.color), "#123456")
            compare(control.Accessible.name, data.shown)
            verify(control.Accessible.name.indexOf("0123456789") < 0)
        } else {
            compare(control.echoMode, TextInput.Normal)
            compare(Finder.hex(control.color), "#123456")
            compare(control.Accessible.name, "")
        }
    }

    // Typed characters are never drawn in clear, and the raw value comes back when the mode ends.
    function test_typingAndSwitchingOff() {
        var control = createTemporaryObject(field, root, { "privacySensitive": true, "privacyMode": true })
        control.forceActiveFocus()
        keyClick(Qt.Key_0)
        keyClick(Qt.Key_6)
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_2)
        compare(control.text, "0612")
        compare(overlay(control).text, "*612")
        compare(control.displayText.indexOf("0612"), -1)
        control.privacyMode = false
        compare(control.text, "0612")
        verify(!overlay(control).visible)
        compare(Finder.hex(control.color), "#123456")
        compare(control.echoMode, TextInput.Normal)
    }

    // Copy and cut of a masked field leave the clipboard as it was and keep the text.
    function test_clipboard() {
        var control = createTemporaryObject(field, root, { "privacySensitive": true, "privacyMode": true, "text": "0123456789" })
        verify(UtilsCpp.copyToClipboard("before"))
        control.forceActiveFocus()
        control.selectAll()
        control.copy()
        compare(UtilsCpp.getClipboardText(), "before")
        control.cut()
        compare(UtilsCpp.getClipboardText(), "before")
        compare(control.text, "0123456789")
        control.privacyMode = false
        control.selectAll()
        control.copy()
        compare(UtilsCpp.getClipboardText(), "0123456789", "copying works while masking is off")
    }

    function test_overlayBox_data() {
        return [
            { tag: "roomy", width: 200, height: 40, w: 180, h: 40 },
            { tag: "narrow", width: 15, height: 40, w: 0, h: 40 },
            { tag: "low", width: 200, height: 4, topPadding: 3, bottomPadding: 3, w: 180, h: 0 }
        ]
    }
    function test_overlayBox(data) {
        var control = createTemporaryObject(field, root, { "privacySensitive": true, "privacyMode": true, "text": "123",
                                                 "width": data.width, "height": data.height,
                                                 "topPadding": data.topPadding || 0, "bottomPadding": data.bottomPadding || 0 })
        var cover = overlay(control)
        compare(cover.x, control.leftPadding)
        compare(cover.y, control.topPadding)
        compare(cover.width, data.w)
        compare(cover.height, data.h)
        compare(cover.font.pixelSize, control.font.pixelSize)
        compare(cover.horizontalAlignment, control.horizontalAlignment)
        compare(cover.verticalAlignment, control.verticalAlignment)
    }

    // Whether the field's first columns, where the cursor of an empty field stands, show the
    // drawn text's colour (the field holds nothing else in it).
    function cursorDrawn(control): bool {
        const image = grabImage(control)
        for (let x = 0; x < Math.min(40, image.width); ++x) {
            for (let y = 0; y < image.height; ++y) {
                if (Finder.hex(image.pixel(x, y)) === "#123456")
                    return true
            }
        }
        return false
    }

    // The cursor of a focused field shows in the drawn text's colour, masked or not (the text's
    // own colour is transparent while masked), also after masking is switched while focused;
    // it blinks and goes with the focus.
    function test_cursor_data() {
        return [
            { tag: "plain", mode: false },
            { tag: "masked", mode: true },
            { tag: "masked, then plain", mode: true, switched: true },
            { tag: "plain, then masked", mode: false, switched: true }
        ]
    }
    function test_cursor(data) {
        var control = createTemporaryObject(field, root, { "privacySensitive": true, "privacyMode": data.mode })
        control.forceActiveFocus()
        tryVerify(() => cursorDrawn(control), 5000, "the cursor is drawn")
        if (data.switched) {
            control.privacyMode = !data.mode
            tryVerify(() => !cursorDrawn(control), 5000)
            tryVerify(() => cursorDrawn(control), 5000, "drawn after the switch")
        }
        tryVerify(() => !cursorDrawn(control), 5000, "it blinks")
        tryVerify(() => cursorDrawn(control), 5000, "it blinks on")
        control.focus = false
        verify(!control.activeFocus)
        tryVerify(() => !cursorDrawn(control), 5000, "gone with the focus")
        wait(Qt.styleHints.cursorFlashTime)
        verify(!cursorDrawn(control), "not blinking without the focus")
    }

    // The cursor of a masked field stands at the caret's place in the text as drawn, after the
    // masked characters before it, not where the password echo's wider dots would put it.
    function test_maskedCursorFollowsTheDrawnText_data() {
        return [
            { tag: "end", text: "0612345678", position: 10 },
            { tag: "middle", text: "0612345678", position: 3 },
            { tag: "start", text: "0612345678", position: 0 },
            { tag: "grouped", text: "+12 345 678 90", position: 7 }
        ]
    }
    function test_maskedCursorFollowsTheDrawnText(data) {
        var control = createTemporaryObject(field, root, { "privacySensitive": true, "privacyMode": true, "text": data.text })
        control.forceActiveFocus()
        control.cursorPosition = data.position
        var cursor = Finder.findObject(control, "cursor")
        verify(cursor)
        metrics.font = control.font
        metrics.text = control.privacyDisplayText.substring(0, data.position)
        var drawnAt = cursor.mapToItem(overlay(control), 0, 0).x
        verify(Math.abs(drawnAt - metrics.advanceWidth) <= 1,
               "the cursor at " + drawnAt + ", the masked text before it " + metrics.advanceWidth + " wide")
    }

    // A value wider than the field keeps its end readable.
    function test_longValueElidesAtTheLeft() {
        var control = createTemporaryObject(field, root, { "privacySensitive": true, "privacyMode": true, "width": 80,
                                                 "text": "0123456789 0123456789 0123456789 0123456789" })
        var cover = overlay(control)
        compare(cover.elide, Text.ElideLeft)
        verify(cover.truncated)
        verify(cover.clip)
        compare(cover.textFormat, Text.PlainText)
        verify(cover.Accessible.ignored)
    }
}
