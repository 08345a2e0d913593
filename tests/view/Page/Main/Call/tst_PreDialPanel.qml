import QtQuick
import QtTest
import Tavrel
import "../../../StandIn"
import "../../../Control/Finder.js" as Finder

// The pre-dial card over a stand-in of the pre-dial object (its properties and markPainted,
// named as such): the states of each row, the ordinal of the coming attempt, the banner against
// the hours note, the hidden card, and the first-paint report. The real object over the
// platform is driven in tst_CallCentrePanels.
TestCase {
    id: root
    name: "PreDialPanel"
    when: windowShown
    width: 400
    height: 600
    visible: true

    Component { id: standInComponent; PreDialStandIn {} }
    Component {
        id: panelComponent
        PreDialPanel { width: 360 }
    }

    function make(props: var): var {
        const core = createTemporaryObject(standInComponent, root, props)
        const panel = createTemporaryObject(panelComponent, root, { core: core })
        return { core: core, panel: panel }
    }
    function value(panel, key) { return Finder.find(panel, "preDialValue_" + key) }
    function skeleton(panel, key) { return Finder.find(panel, "preDialSkeleton_" + key) }
    function all(state) {
        const map = {}
        for (const k of ["lineType", "lastCall", "lastOutcome", "attempts", "callback", "dnc", "bestTime", "health", "hours"])
            map[k] = state
        return map
    }

    function test_rowStates_data() {
        return [
            { tag: "present", states: all("present"), key: "lineType", text: "Mobile", bar: false, italic: false },
            { tag: "missing", states: all("missing"), key: "lineType", text: "Not known", bar: false, italic: true },
            { tag: "absent key", states: {}, key: "bestTime", text: "Not known", bar: false, italic: true },
            { tag: "loading", states: all("loading"), key: "health", text: "", bar: true, italic: false },
            { tag: "unavailable", states: all("unavailable"), key: "bestTime", text: "Unavailable", bar: false, italic: true },
            { tag: "last call: outcome only", states: { lastCall: "missing", lastOutcome: "present" }, key: "lastCall",
              text: "No answer", bar: false, italic: false },
            { tag: "last call: both", states: { lastCall: "present", lastOutcome: "present" }, key: "lastCall",
              text: "3 Mar, 10:15 \u00B7 No answer", bar: false, italic: false },
            { tag: "last call: loading and unavailable", states: { lastCall: "loading", lastOutcome: "unavailable" },
              key: "lastCall", text: "", bar: true, italic: false },
            { tag: "callback", states: { callback: "present" }, key: "callback", text: "Scheduled 4 Mar, 09:00", bar: false, italic: false },
            { tag: "health", states: { health: "present" }, key: "health", text: "Good", bar: false, italic: false }
        ]
    }
    function test_rowStates(data) {
        const made = make({ fieldStates: data.states })
        compare(skeleton(made.panel, data.key).visible, data.bar)
        compare(value(made.panel, data.key).visible, !data.bar)
        if (!data.bar) {
            compare(value(made.panel, data.key).text, data.text)
            compare(value(made.panel, data.key).font.italic, data.italic)
        }
    }

    function test_ordinal_data() {
        return [[0, "First attempt today"], [1, "2nd attempt today"], [2, "3rd attempt today"],
                [10, "11th attempt today"], [11, "12th attempt today"], [12, "13th attempt today"],
                [13, "14th attempt today"], [20, "21st attempt today"], [21, "22nd attempt today"],
                [101, "102nd attempt today"], [111, "112th attempt today"]]
            .map(r => ({ tag: String(r[0]), made: r[0], text: r[1] }))
    }
    function test_ordinal(data) {
        const made = make({ attemptsToday: data.made, fieldStates: { attempts: "present" } })
        compare(value(made.panel, "attempts").text, data.text)
        // The ordinal alone, as the row builds it on n + 1.
        compare(made.panel.ordinal(data.made + 1), data.text === "First attempt today" ? "1st" : data.text.split(" ")[0])
    }

    // The do-not-call banner wins over the hours note; the note's wording follows the override.
    function test_bannerAndNote_data() {
        return [
            { tag: "red, dnc", badge: "red", dnc: true, known: true, override: true, banner: true, note: "" },
            { tag: "red, confirm", badge: "red", dnc: false, known: true, override: true, banner: false,
              note: "It is outside calling hours there. You will be asked to confirm." },
            { tag: "red, blocked", badge: "red", dnc: false, known: true, override: false, banner: false,
              note: "It is outside calling hours there. Calling is blocked." },
            { tag: "red, time unknown", badge: "red", dnc: false, known: false, override: true, banner: false, note: "" },
            { tag: "amber", badge: "amber", dnc: false, known: true, override: true, banner: false, note: "" }
        ]
    }
    function test_bannerAndNote(data) {
        const made = make({ hoursBadge: data.badge, dnc: data.dnc, localTimeKnown: data.known, hoursAllowOverride: data.override })
        compare(Finder.find(made.panel, "preDialDncBanner").visible, data.banner)
        const note = Finder.find(made.panel, "preDialHoursNote")
        compare(note.visible, data.note !== "")
        if (data.note !== "")
            compare(note.text, data.note)
        const badge = Finder.find(made.panel, "preDialBadge")
        compare(badge.visible, data.known)
        const time = Finder.find(made.panel, "preDialLocalTime")
        compare(time.text, data.known ? "14:05" : "Local time unknown")
        compare(time.font.pixelSize, data.known ? 22 : 14)
        compare(Finder.find(made.panel, "preDialZone").visible, data.known)
    }

    // The amber chip keeps its own colour in both placements: text and border #F5B942, the fill
    // the same at alpha 0.16.
    function test_amberBadgeColours() {
        const made = make({ hoursBadge: "amber" })
        const chip = Finder.find(made.panel, "preDialBadge")
        compare(Finder.hex(chip.border.color), "#f5b942")
        compare(Finder.hex(Finder.find(made.panel, "preDialBadgeText").color), "#f5b942")
        fuzzyCompare(chip.color.a, 0.16, 0.01)
        compare(Finder.find(made.panel, "preDialBadgeText").text, "Near the end of calling hours")
    }

    // Every row's label is whole, the longest ("Outgoing numbers") too, and the values start in
    // one column beside them, on a card as narrow as the dialer's.
    function test_labelsWhole() {
        const made = make({ fieldStates: all("present") })
        made.panel.width = 300
        frames.waitForRendering(made.panel)
        let valueX = -1
        for (const key of ["lineType", "lastCall", "attempts", "callback", "bestTime", "health"]) {
            const label = Finder.find(made.panel, "preDialLabel_" + key)
            verify(label, key)
            verify(!label.truncated, key + ": " + label.text)
            const x = value(made.panel, key).mapToItem(made.panel, 0, 0).x
            if (valueX < 0)
                valueX = x
            compare(x, valueX, key)
        }
        compare(Finder.find(made.panel, "preDialLabel_health").text, "Outgoing numbers")
        // A long value takes another line, whole.
        made.core.lastOutcome = "Not interested in the spring offer"
        frames.waitForRendering(made.panel)
        verify(!value(made.panel, "lastCall").truncated, value(made.panel, "lastCall").text)
        verify(value(made.panel, "lastCall").lineCount > 1)
    }

    // Hidden means no room: height 0 in a column, for no core and for an inactive one.
    function test_hidden() {
        const none = createTemporaryObject(panelComponent, root, { core: null })
        verify(!none.visible)
        compare(none.implicitHeight, 0)
        const made = make({ active: false })
        verify(!made.panel.visible)
        compare(made.panel.implicitHeight, 0)
        made.core.active = true
        verify(made.panel.visible)
        verify(made.panel.implicitHeight > 100)
    }

    // Presented frames call markPainted while shown, and never while hidden.
    function test_markPainted() {
        const made = make({ active: false })
        frames.waitForRendering(made.panel)
        compare(made.core.painted, 0)
        made.core.active = true
        tryVerify(() => made.core.painted > 0)
        made.core.active = false
        const before = made.core.painted
        made.core.lineType = "landline"
        frames.waitForRendering(root)
        compare(made.core.painted, before)
    }
}
