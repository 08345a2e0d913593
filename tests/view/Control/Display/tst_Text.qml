import QtQuick
import QtQuick as Quick
import QtTest
import AnnouncerCpp
import SettingsCpp
import UtilsCpp
import Tavrel

// The module's text (privacy masking, width), the self-clearing error text and the tooltip.
TestCase {
    id: root
    name: "Text"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: textComponent
        Text {}
    }
    Component {
        id: boundText
        Text {
            property string source: "+33 6 12 34 56 78"
            text: source
            privacySensitive: true
        }
    }
    Component {
        id: temporaryComponent
        TemporaryText {}
    }
    Component {
        id: tooltipHost
        Rectangle {
            width: 80
            height: 30
            property alias tip: tip
            ToolTip {
                id: tip
            }
        }
    }
    SignalSpy {
        id: announced
        target: AnnouncerCpp
        signalName: "announced"
    }

    function init() {
        SettingsCpp.privacyMode = false
        announced.clear()
    }
    function cleanup() {
        SettingsCpp.privacyMode = false
    }

    // Masking only for an opted-in identity under privacy mode; the accessible name is masked
    // once more, so the three digits the screen keeps are not read either; letters stay.
    function test_masking_data() {
        return [
            { tag: "not sensitive, privacy on", sensitive: false, privacy: true, identity: "+33 6 12 34 56 78",
              shown: "+33 6 12 34 56 78", spoken: "+33 6 12 34 56 78" },
            { tag: "sensitive, privacy off", sensitive: true, privacy: false, identity: "+33 6 12 34 56 78",
              shown: "+33 6 12 34 56 78", spoken: "+33 6 12 34 56 78" },
            { tag: "sensitive, privacy on", sensitive: true, privacy: true, identity: "+33 6 12 34 56 78",
              shown: "+** * ** ** *6 78", spoken: "+** * ** ** ** **" },
            // The privacy policy's own rules for escapes: the text once masked, and once more when read.
            { tag: "percent-encoded tel URI", sensitive: true, privacy: true, identity: "tel:%2B33612345678",
              shown: UtilsCpp.maskPhone("tel:%2B33612345678", true),
              spoken: UtilsCpp.maskPhone(UtilsCpp.maskPhone("tel:%2B33612345678", true), true) },
            { tag: "name without digits", sensitive: true, privacy: true, identity: "Alice Martin",
              shown: "Alice Martin", spoken: "Alice Martin" },
            { tag: "empty", sensitive: true, privacy: true, identity: "", shown: "", spoken: "" }
        ]
    }
    function test_masking(data) {
        SettingsCpp.privacyMode = data.privacy
        const text = createTemporaryObject(textComponent, root, { identityText: data.identity, privacySensitive: data.sensitive })
        verify(text)
        if (data.sensitive && data.privacy && data.identity !== data.shown)
            verify(/[0-9]/.test(text.text) && !/[0-9]/.test(text.Accessible.name), "read without digits")
        compare(text.text, data.shown)
        compare(text.Accessible.name, data.spoken)
    }

    // Switching privacy mode re-masks and unmasks what is on screen without any host action.
    function test_maskingFollowsPrivacyLive() {
        const text = createTemporaryObject(textComponent, root, { identityText: "+33 6 12 34 56 78", privacySensitive: true })
        compare(text.text, "+33 6 12 34 56 78")
        SettingsCpp.privacyMode = true
        compare(text.text, "+** * ** ** *6 78")
        compare(text.Accessible.name, "+** * ** ** ** **")
        SettingsCpp.privacyMode = false
        compare(text.text, "+33 6 12 34 56 78")
        compare(text.Accessible.name, "+33 6 12 34 56 78")
    }

    // A host binding on text wins on screen; the accessible name is still masked.
    function test_hostBoundTextMaskedOnlyWhenSpoken() {
        SettingsCpp.privacyMode = true
        const text = createTemporaryObject(boundText, root)
        compare(text.text, "+33 6 12 34 56 78")
        compare(text.Accessible.name, "+** * ** ** *6 78")
    }

    // Without a host width the item is as wide as its whole text on one line; markup is shown
    // with its tags.
    function test_widthAndPlainText() {
        const text = createTemporaryObject(textComponent, root, { text: "<b>bold</b> and a long line of words" })
        const metrics = createTemporaryQmlObject("import QtQuick; TextMetrics {}", root)
        metrics.font = text.font
        metrics.text = text.text
        compare(text.width, metrics.advanceWidth)
        compare(text.textFormat, Quick.Text.PlainText)
        compare(text.lineCount, 1)
        verify(text.implicitWidth >= metrics.advanceWidth - 1)
    }

    function findTimer(item) {
        const timer = findChild(item, "autoHideErrorMessage")
        verify(timer, "autoHideErrorMessage")
        return timer
    }

    // A message is shown, announced assertively at once, and cleared when the 5000 ms timer runs out.
    function test_temporaryTextClears() {
        const error = createTemporaryObject(temporaryComponent, root)
        const timer = findTimer(error)
        compare(timer.interval, 5000)
        verify(!timer.running)
        verify(!error.isVisible)
        error.setText("Please enter a password")
        verify(error.isVisible)
        verify(timer.running)
        compare(announced.count, 1)
        compare(announced.signalArguments[0][1], "Please enter a password")
        compare(announced.signalArguments[0][2], AnnouncerCpp.Assertive)
        timer.triggered()
        compare(error.text, "")
        verify(!error.isVisible)
        verify(!timer.running)
        compare(announced.count, 1)
    }

    // A second, different message re-arms the clearing from the second one; the same message
    // again neither re-arms nor re-announces.
    function test_temporaryTextRearms() {
        const error = createTemporaryObject(temporaryComponent, root)
        const timer = findTimer(error)
        timer.interval = 400
        error.setText("first")
        wait(300)
        error.setText("second")
        wait(300)
        // 600 ms after the first message: only the re-armed clearing can still be pending.
        compare(error.text, "second")
        tryCompare(error, "isVisible", false, 5000)
        compare(announced.count, 2)

        timer.interval = 5000
        error.setText("same")
        compare(announced.count, 3)
        timer.stop()
        error.setText("same")
        verify(!timer.running, "the same message must not restart the clearing")
        compare(announced.count, 3)
    }

    // Clearing, by an empty message or clear(), is at once, stops the timer and says nothing.
    function test_temporaryTextClearing_data() {
        return [ { tag: "empty message", how: "empty" }, { tag: "clear()", how: "clear" } ]
    }
    function test_temporaryTextClearing(data) {
        const error = createTemporaryObject(temporaryComponent, root)
        const timer = findTimer(error)
        error.setText("wrong")
        announced.clear()
        if (data.how === "empty")
            error.setText("")
        else
            error.clear()
        compare(error.text, "")
        verify(!timer.running)
        compare(announced.count, 0)
    }

    // The tooltip: 600 ms delay, and markup from a peer or a server shown literally.
    function test_tooltip() {
        const host = createTemporaryObject(tooltipHost, root)
        const tip = host.tip
        compare(tip.delay, 600)
        tip.text = "<img src=\"http://example.org/x.png\"><a href=\"file:///etc/passwd\">open</a>"
        const label = tip.contentItem
        compare(label.textFormat, Quick.Text.PlainText)
        compare(label.text, tip.text)
        verify(label.lineCount >= 1)
        // Set on purpose by a host, another format applies.
        tip.textFormat = Quick.Text.RichText
        compare(label.textFormat, Quick.Text.RichText)
    }
}
