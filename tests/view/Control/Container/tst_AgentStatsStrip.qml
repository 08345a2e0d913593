import QtQuick
import QtTest
import Tavrel
import "../../StandIn"
import "../Finder.js" as Finder

// The statistics strip over a stand-in of the statistics object (its read-only properties,
// named as such; the real object over the platform is driven in tst_CallCentrePanels): the
// value and status tables, the dot colour, and how the width is shared at three window widths.
TestCase {
    id: root
    name: "AgentStatsStrip"
    when: windowShown
    width: 1200
    height: 120
    visible: true

    Component { id: statsComponent; AgentStatsStandIn {} }
    Component {
        id: stripComponent
        AgentStatsStrip {}
    }

    function make(stats: var, props: var): var {
        const p = props || {}
        if (stats !== undefined)
            p.stats = stats
        return createTemporaryObject(stripComponent, root, p)
    }
    function text(strip, name) { return Finder.find(strip, name).text }

    function test_values_data() {
        return [
            { tag: "no stats", stats: undefined, has: false },
            { tag: "hasData false", stats: { hasData: false, status: "available", statusText: "Available" }, has: false },
            { tag: "hasData not a bool", stats: { hasData: 1 }, has: false },
            { tag: "figures", stats: {}, has: true }
        ]
    }
    function test_values(data) {
        const stats = data.stats === undefined ? undefined : createTemporaryObject(statsComponent, root, data.stats)
        const strip = make(stats)
        const expected = data.has ? ["18", "12", "67%", "1h 05m", "18 of 40 calls"] : ["\u2014", "\u2014", "\u2014", "\u2014", "\u2014"]
        const names = ["agentStatsCallsToday", "agentStatsConnected", "agentStatsConnectRate", "agentStatsTalkTime", "agentStatsTarget"]
        for (let i = 0; i < names.length; ++i)
            compare(text(strip, names[i]), expected[i], names[i])
        compare(Finder.find(strip, "agentStatsCallsToday").Accessible.name, "Calls today " + expected[0])
        frames.waitForRendering(strip)
        const fill = Finder.find(strip, "agentStatsTargetFill")
        const bar = Finder.find(strip, "agentStatsTargetBar")
        fuzzyCompare(fill.width, data.has ? bar.width * 0.45 : 0, 0.5)
        // The platform's status is ignored without data: nothing stands in, so no status group.
        compare(strip.statusWord, "")
        compare(Finder.find(strip, "agentStatsRow").activeGapCount, 4)
        compare(strip.height, 44)
    }

    function test_status_data() {
        return [
            { tag: "available", status: "available", statusText: "Available", presence: "", label: "Available", color: "#c7f542", word: "available" },
            { tag: "wrap-up beats presence", status: "wrap_up", statusText: "Wrap-up", presence: "Busy", label: "Wrap-up", color: "#f59e0b", word: "wrap_up" },
            { tag: "break", status: "break", statusText: "Break", presence: "", label: "Break", color: "#a0a0a0", word: "break" },
            { tag: "presence stands in", status: "", statusText: "", presence: "Busy", label: "Busy", color: "#e53935", word: "presence" },
            { tag: "nothing", status: "", statusText: "", presence: "", label: "", color: "#8a8882", word: "" }
        ]
    }
    function test_status(data) {
        const stats = createTemporaryObject(statsComponent, root, { status: data.status, statusText: data.statusText })
        const strip = make(stats, { presenceText: data.presence, presenceColor: "#E53935" })
        compare(strip.statusWord, data.word)
        compare(Finder.find(strip, "agentStatsStatus").text, data.label)
        compare(Finder.find(strip, "agentStatsStatus").textFormat, Text.PlainText)
        compare(Finder.hex(Finder.find(strip, "agentStatsStatusDot").color), data.color)
        compare(Finder.find(strip, "agentStatsRow").activeGapCount, data.word === "" ? 4 : 5)
    }

    // Spare width goes to the gaps in equal parts with the bar at 72; narrower, the gaps give
    // way to nothing first, then the bar down to 40; a figure is never cut.
    function test_widths_data() {
        return [{ tag: "wide", width: 1100 }, { tag: "gaps gone", width: 0 }, { tag: "too narrow", width: -30 }]
    }
    function test_widths(data) {
        const stats = createTemporaryObject(statsComponent, root, { status: "available", statusText: "Available" })
        const strip = make(stats)
        const row = Finder.find(strip, "agentStatsRow")
        // The width the figures need without gaps and at the full bar.
        const figures = row.implicitWidth - 5 * 24 - 72
        // "gaps gone": room of 56 for gaps and bar; "too narrow": 30 less than the least bar.
        strip.width = data.width > 0 ? data.width : figures + 32 + (data.width === 0 ? 56 : 40 + data.width)
        frames.waitForRendering(strip)
        const bar = Finder.find(strip, "agentStatsTargetBar")
        const dividers = []
        for (let i = 0; i < row.children.length; ++i)
            if (row.children[i].objectName === "agentStatsDivider" && row.children[i].visible)
                dividers.push(row.children[i])
        compare(dividers.length, 5)
        if (data.tag === "wide") {
            compare(bar.width, 72)
            for (const d of dividers)
                fuzzyCompare(d.width, dividers[0].width, 1)
            verify(dividers[0].width > 24)
            compare(dividers[0].children[0].opacity, 1)
        } else {
            for (const d of dividers) {
                compare(d.width, 0)
                compare(d.children[0].opacity, 0)
            }
            compare(bar.width, data.tag === "gaps gone" ? 56 : 40)
        }
        for (const name of ["agentStatsStatus", "agentStatsCallsToday", "agentStatsConnected", "agentStatsConnectRate",
                            "agentStatsTalkTime", "agentStatsTarget"]) {
            const item = Finder.find(strip, name)
            verify(item.width >= item.implicitWidth - 0.5, name + " keeps its full width")
            verify(!item.truncated, name)
        }
    }

    // A divider's line fades with its width: whole at 24, half at 15, gone at 6.
    function test_dividerOpacity() {
        const strip = make(undefined)
        const row = Finder.find(strip, "agentStatsRow")
        let divider = null
        for (let i = 0; i < row.children.length; ++i)
            if (row.children[i].objectName === "agentStatsDivider" && row.children[i].visible)
                divider = row.children[i]
        for (const pair of [[24, 1], [15, 0.5], [6, 0], [3, 0], [40, 1]]) {
            divider.width = pair[0]
            fuzzyCompare(divider.children[0].opacity, pair[1], 0.001)
        }
    }
}
