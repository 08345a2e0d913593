import QtQuick
import QtTest
import RoleCpp
import SupervisorCpp
import Tavrel
import "../../../StandIn"
import "../../../Control/Finder.js" as Finder

// The wallboard page over a stand-in of the supervision back end (a list model with the
// back end's flags, named as such) for the states the real one reaches only with a console,
// and over the real SupervisorCpp of the runner, which has no console: the unavailable face.
TestCase {
    id: root
    name: "SupervisorPage"
    when: windowShown
    width: 900
    height: 600
    visible: true

    Component { id: standInComponent; SupervisorStandIn {} }
    Component {
        id: pageComponent
        SupervisorPage {
            width: root.width
            height: root.height
            accentColor: "#C7F542"
            surfaceColor: "#000000"
            textColor: "#FFFFFF"
            mutedTextColor: "#A0A0A0"
            borderColor: "#2A2A2A"
            errorColor: "#E53935"
            titleFont: Qt.font({ family: "Geist", pixelSize: 20, weight: Font.DemiBold })
            bodyFont: Qt.font({ family: "Geist", pixelSize: 14 })
            monoFont: Qt.font({ family: "Geist Mono", pixelSize: 14 })
        }
    }

    function makeStandIn(rows: var): var {
        const model = createTemporaryObject(standInComponent, root)
        for (const r of rows)
            model.append(r)
        return model
    }
    // A row as the back end gives it: the console's state and the words it is shown in.
    function agent(id, name, state, canListen, words) {
        return { agentId: id, displayName: name, agentState: state, agentStateText: words ?? state, eligible: canListen,
                 canListen: canListen }
    }
    function find(page, name) { return Finder.find(page, name) }

    function init() {
        verify(testRole.show(RoleCpp, "supervisor", { listen: true, whisper: true, barge: true }))
    }

    // The status line's first matching case wins; the error line is independent of it.
    function test_statusLine_data() {
        return [
            { tag: "loading beats all", flags: { loading: true, startPending: true, stale: true }, rows: 1, text: "Loading agents\u2026" },
            { tag: "starting", flags: { startPending: true, stale: true }, rows: 1, text: "Starting supervision\u2026" },
            { tag: "stale", flags: { stale: true, error: "Network down" }, rows: 1, text: "Agent list is out of date. Refresh before listening." },
            { tag: "empty without error", flags: {}, rows: 0, text: "No agents to show." },
            { tag: "empty with error", flags: { error: "Forbidden" }, rows: 0, text: "" },
            { tag: "rows, nothing pending", flags: {}, rows: 2, text: "" }
        ]
    }
    function test_statusLine(data) {
        const rows = [agent("a1", "Ann", "ready", true), agent("a2", "Bo", "busy", false)].slice(0, data.rows)
        const model = makeStandIn(rows)
        for (const key in data.flags)
            model[key] = data.flags[key]
        const page = createTemporaryObject(pageComponent, root, { supervisor: model })
        const status = find(page, "supervisorStatus")
        compare(status.visible, data.text !== "")
        compare(status.text, data.text)
        const error = find(page, "supervisorError")
        compare(error.visible, (data.flags.error ?? "") !== "")
        compare(error.text, data.flags.error ?? "")
        compare(error.textFormat, Text.PlainText)
    }

    // Listen follows the row's canListen (the back end's verdict), and the page never enables one
    // itself; a click hands the row's agent id; the chip shows the back end's words for the
    // state, never the console's code.
    function test_rows() {
        const model = makeStandIn([agent("a1", "Ann <b>Lee</b>", "", true, "Unknown"),
                                   agent("a2", "Bo", "on_call", false, "On a call")])
        const page = createTemporaryObject(pageComponent, root, { supervisor: model })
        compare(model.refreshCalls, 1, "a page made while available asks for the list once")
        const list = find(page, "supervisorAgents")
        tryCompare(list, "count", 2)
        frames.waitForRendering(page)
        const ann = find(page, "supervisorListen_a1")
        const bo = find(page, "supervisorListen_a2")
        verify(ann.enabled)
        verify(!bo.enabled)
        compare(ann.Accessible.name, "Listen to Ann <b>Lee</b>")
        compare(ann.Accessible.description, "")
        compare(bo.Accessible.description, "Listening is not available for this agent right now.")
        compare(find(find(page, "supervisorRow_a1"), "supervisorChipText").text, "Unknown")
        compare(find(find(page, "supervisorRow_a2"), "supervisorChipText").text, "On a call")
        compare(find(find(page, "supervisorRow_a1"), "supervisorName").textFormat, Text.PlainText)
        mouseClick(ann)
        compare(model.listened, ["a1"])
        mouseClick(bo)
        compare(model.listened, ["a1"], "a disabled Listen sends nothing")
        // The back end re-evaluates every row while loading: all Listen buttons go off.
        model.setProperty(0, "canListen", false)
        model.loading = true
        verify(!ann.enabled)
        verify(!find(page, "supervisorRefresh").enabled)
        mouseClick(find(page, "supervisorRefresh"))
        compare(model.refreshCalls, 1, "Refresh is off while loading")
        model.loading = false
        mouseClick(find(page, "supervisorRefresh"))
        compare(model.refreshCalls, 2)
    }

    // Without the listen feature no row offers Listen; the rest works.
    function test_noListenFeature() {
        verify(testRole.show(RoleCpp, "team_lead", { listen: false }))
        const model = makeStandIn([agent("a1", "Ann", "ready", true)])
        const page = createTemporaryObject(pageComponent, root, { supervisor: model })
        tryCompare(find(page, "supervisorAgents"), "count", 1)
        verify(!find(page, "supervisorListen_a1").visible)
        verify(find(page, "supervisorRefresh").visible)
    }

    // The face follows `available` live: the card without Refresh, then the list face without a
    // new request of its own.
    function test_facesFollowAvailability() {
        const model = makeStandIn([agent("a1", "Ann", "ready", true)])
        model.available = false
        const page = createTemporaryObject(pageComponent, root, { supervisor: model })
        compare(model.refreshCalls, 0, "no list asked for while unavailable")
        verify(find(page, "supervisorUnavailable").visible)
        verify(!find(page, "supervisorRefresh").visible)
        verify(!find(page, "supervisorListCard").visible)
        model.available = true
        verify(!find(page, "supervisorUnavailable").visible)
        verify(find(page, "supervisorListCard").visible)
        tryCompare(find(page, "supervisorAgents"), "count", 1)
        compare(model.refreshCalls, 0)
    }

    // The runner's real back end has no console: the unavailable face, and Back leaves.
    function test_realBackEndWithoutConsole() {
        const page = createTemporaryObject(pageComponent, root, { supervisor: SupervisorCpp })
        verify(!SupervisorCpp.available)
        verify(find(page, "supervisorUnavailable").visible)
        compare(find(page, "supervisorUnavailable").text,
                "The supervisor console is not configured, so the wallboard is unavailable.")
        const back = signalSpy.createObject(root, { target: page, signalName: "goBack" })
        mouseClick(find(page, "supervisorBack"))
        compare(back.count, 1)
    }

    Component { id: signalSpy; SignalSpy {} }
}
