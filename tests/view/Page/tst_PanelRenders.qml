import QtQuick
import QtTest
import RoleCpp
import UpdateCpp
import RururarEzov.Supervisor
import Tavrel
import "../StandIn"
import "../Control/Finder.js" as Finder

// Renders the call-centre panels in their main states to PNG files under the build folder, for
// a person to look at, over stand-ins of their back ends. Under Xvfb.
TestCase {
    id: root
    name: "PanelRenders"
    when: windowShown
    visible: true
    width: 960
    height: 640

    Rectangle {
        id: stage
        anchors.fill: parent
        color: "#000000"
    }

    Component { id: afterCallCore; AfterCallStandIn {} }
    Component { id: preDialCore; PreDialStandIn {} }
    Component { id: supervisorCore; SupervisorStandIn {} }
    Component { id: statsCore; AgentStatsStandIn {} }
    Component { id: updaterCore; UpdaterStandIn {} }
    Component { id: edgeCore; EdgeStatusStandIn {} }
    Component { id: agentModeCore; AgentModeClientStandIn {} }
    Component { id: modeCore; SupervisorModeStandIn {} }

    Component { id: afterCallPanel; AfterCallPanel { x: 20; y: 20 } }
    Component { id: preDialPanel; PreDialPanel { x: 20; y: 20; width: 360 } }
    Component {
        id: supervisorPage
        SupervisorPage {
            anchors.fill: parent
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
    Component { id: statsStrip; AgentStatsStrip { x: 20; y: 20; width: 920 } }
    Component { id: banner; UpdateBanner { x: 20; y: 20; width: 920 } }
    Component { id: card; UpdateAboutCard { x: 20; y: 20; width: 480 } }
    Component { id: picker; ServerPicker { x: 20; y: 20; width: 340 } }
    Component { id: agentPanel; AgentModePanel { x: 20; y: 0; width: 393; height: 640 } }
    Component { id: agentButton; AgentModeButton { x: 20; y: 20; callReady: true } }
    Component {
        id: modeBar
        SupervisorModeBar {
            x: 20
            y: 20
            width: 480
            accentColor: "#C7F542"
            surfaceColor: "#000000"
            textColor: "#FFFFFF"
            borderColor: "#2A2A2A"
            errorColor: "#E53935"
            controlFont: Qt.font({ family: "Geist", pixelSize: 14 })
        }
    }

    function initTestCase() {
        DefaultStyle.dp = 0.98
        verify(testRole.show(RoleCpp, "supervisor", { listen: true, whisper: true, barge: true, agentPanel: true }))
    }
    function save(name) {
        const path = renderDir + "/" + name + ".png"
        let done = false
        frames.waitForRendering(stage)
        root.Window.window.contentItem.grabToImage(result => { done = result.saveToFile(path) })
        tryVerify(() => done, 5000, "render " + name)
    }
    function agents(n) {
        const states = ["available", "on_call", "wrap_up", "break", ""]
        const words = ["Available", "On a call", "Wrap-up", "Break", "Unknown"]
        const rows = []
        for (let i = 0; i < n; ++i)
            rows.push({ agentId: "a" + i, displayName: ["Ann Lee", "Bo Svensson", "Chidi Okafor", "Dana Whitfield-Moreno", "Eli"][i % 5],
                        agentState: states[i % 5], agentStateText: words[i % 5], eligible: i % 3 !== 2, canListen: i % 3 !== 2 })
        return rows
    }

    function test_panels_data() {
        const fullContext = { fieldStates: { lineType: "present", lastCall: "present", lastOutcome: "present", attempts: "present",
                                             callback: "present", dnc: "present", bestTime: "present", health: "present", hours: "present" },
                              attemptsToday: 2 }
        const loading = {}
        for (const k of ["lineType", "lastCall", "lastOutcome", "attempts", "callback", "dnc", "bestTime", "health", "hours"])
            loading[k] = "loading"
        const failed = {}
        for (const k in loading)
            failed[k] = "unavailable"
        return [
            { tag: "AfterCall_empty", panel: afterCallPanel, core: afterCallCore, state: {} },
            { tag: "AfterCall_picked_callback", panel: afterCallPanel, core: afterCallCore,
              state: { selectedIndex: 1, callbackEnabled: true, callbackDate: "2026-12-21", callbackTime: "10:30",
                       notes: "Asked to call back on Monday morning, before the team meeting." } },
            { tag: "AfterCall_twelve_outcomes", panel: afterCallPanel, core: afterCallCore,
              state: { callbackAvailable: false, selectedIndex: 10,
                       outcomes: Array.from({ length: 12 }, (_, i) => ({ number: i + 1, label: "Outcome number " + (i + 1) + " with a long label that will not fit" })) } },
            { tag: "PreDial_present_green", panel: preDialPanel, core: preDialCore, state: fullContext },
            { tag: "PreDial_loading", panel: preDialPanel, core: preDialCore, state: { fieldStates: loading, hoursBadge: "unknown" } },
            { tag: "PreDial_unavailable_red", panel: preDialPanel, core: preDialCore,
              state: { fieldStates: failed, someUnavailable: true, hoursBadge: "red", hoursAllowOverride: false } },
            { tag: "PreDial_dnc_amber", panel: preDialPanel, core: preDialCore,
              state: Object.assign({}, fullContext, { dnc: true, hoursBadge: "amber" }) },
            { tag: "PreDial_time_unknown", panel: preDialPanel, core: preDialCore,
              state: { localTimeKnown: false, fieldStates: { lineType: "present" }, lineType: "invalid" } },
            { tag: "Wallboard_list", panel: supervisorPage, core: supervisorCore, rows: agents(8), key: "supervisor", state: {} },
            { tag: "Wallboard_stale_error", panel: supervisorPage, core: supervisorCore, rows: agents(3), key: "supervisor",
              state: { stale: true, error: "The console refused the request (503)." } },
            { tag: "Wallboard_empty", panel: supervisorPage, core: supervisorCore, rows: [], key: "supervisor", state: {} },
            { tag: "Wallboard_unavailable", panel: supervisorPage, core: supervisorCore, rows: [], key: "supervisor",
              state: { available: false } },
            { tag: "Stats_figures", panel: statsStrip, core: statsCore, key: "stats",
              state: { status: "wrap_up", statusText: "Wrap-up" } },
            { tag: "Stats_no_data", panel: statsStrip, core: statsCore, key: "stats", state: { hasData: false } },
            { tag: "UpdateBanner_ready", panel: banner, core: updaterCore, key: "updater",
              state: { state: UpdateCpp.ReadyToInstall, releaseNotes: "Faster sign-in.\nFixes the dial pad.\nNew wallboard.\nMore." } },
            { tag: "UpdateBanner_critical_countdown", panel: banner, core: updaterCore, key: "updater",
              state: { state: UpdateCpp.ReadyToInstall, critical: true, countdown: 27 } },
            { tag: "UpdateBanner_blocked", panel: banner, core: updaterCore, key: "updater",
              state: { state: UpdateCpp.Idle, newCallsBlocked: true } },
            { tag: "UpdateCard_error", panel: card, core: updaterCore, key: "updater",
              state: { state: UpdateCpp.Error, statusText: "Could not check for updates: the server did not answer",
                       lastCheck: "19/12/2026 09:40", canInstall: true, releaseNotes: "Faster sign-in." } },
            { tag: "UpdateCard_idle_beta", panel: card, core: updaterCore, key: "updater", state: { channel: "beta" } },
            { tag: "ServerPicker_offer_error", panel: picker, core: edgeCore, key: "backend",
              state: { secureErrorText: "Server choice could not be saved.",
                       fallbackOffer: "Pinned server is unreachable. Use Paris, the fastest server?" } },
            { tag: "AgentMode_ready", panel: agentPanel, core: agentModeCore, key: "client",
              state: { script: "Greet the customer by name, confirm the account and offer the renewal.", callTag: 2, supervisorWhisper: true,
                       cues: [{ text: "Customer sounds frustrated: slow down", urgency: "critical" }, { text: "Mention the loyalty discount", urgency: "info" }] } },
            { tag: "AgentMode_unknown", panel: agentPanel, core: agentModeCore, key: "client",
              state: { mutationPending: true, mutationUnknown: true, lastError: "The tag change timed out." } },
            { tag: "AgentMode_not_signed_in", panel: agentPanel, core: agentModeCore, key: "client",
              state: { signedIn: false, ready: false, callTag: 0, lastError: "Not signed in to the console." } },
            { tag: "ModeBar_whisper", panel: modeBar, core: modeCore, key: "controller", state: { mode: SupervisorMode.Whisper } },
            { tag: "ModeBar_pending", panel: modeBar, core: modeCore, key: "controller", state: { pending: true } },
            { tag: "ModeBar_error", panel: modeBar, core: modeCore, key: "controller",
              state: { error: "Could not send the mode command. Remote mode is unconfirmed." } }
        ]
    }
    function test_panels(data) {
        const core = createTemporaryObject(data.core, root, data.state)
        if (data.rows)
            for (const r of data.rows)
                core.append(r)
        const props = {}
        props[data.key ?? "core"] = core
        const made = createTemporaryObject(data.panel, stage, props)
        verify(made)
        save(data.tag)
    }

    // The popup of the picker, with a pinned, a fastest, a testing and an unreachable server.
    function test_serverPopup() {
        const backend = createTemporaryObject(edgeCore, root, {
            serverSummary: "Frankfurt · 31 ms",
            serverRows: [{ code: "fra", city: "Frankfurt", ping: 31, state: "reachable", quality: "green", eligible: true, selected: true, fastest: true },
                         { code: "par", city: "Paris", ping: 95, state: "reachable", quality: "amber", eligible: true, selected: false, fastest: false },
                         { code: "lis", city: "Lisbon", ping: -1, state: "testing", quality: "neutral", eligible: true, selected: false, fastest: false },
                         { code: "osl", city: "Oslo", ping: -1, state: "unreachable", quality: "red", eligible: false, selected: false, fastest: false }] })
        const made = createTemporaryObject(picker, stage, { backend: backend })
        mouseClick(Finder.find(made, "serverPickerButton"))
        const popup = Finder.findObject(made, "serverPickerPopup")
        tryCompare(popup, "opened", true)
        save("ServerPicker_popup")
        popup.close()
    }
    function test_agentButton() {
        const made = createTemporaryObject(agentButton, stage)
        made.checked = true
        save("AgentModeButton_checked")
    }
}
