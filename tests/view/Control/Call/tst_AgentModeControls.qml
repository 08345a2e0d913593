import QtQuick
import QtTest
import RoleCpp
import RururarEzov.Supervisor
import Tavrel
import "../../StandIn"
import "../Finder.js" as Finder

// The call window's agent-mode panel and button and the supervision mode bar, over stand-ins
// of the agent-mode client and of the supervision mode controller (their QML surfaces, named as
// such), with the role shown through RoleCpp.
TestCase {
    id: root
    name: "AgentModeControls"
    when: windowShown
    width: 500
    height: 800
    visible: true

    Component { id: clientComponent; AgentModeClientStandIn {} }
    Component { id: controllerComponent; SupervisorModeStandIn {} }
    Component {
        id: panelComponent
        AgentModePanel { width: 393 }
    }
    Component {
        id: buttonComponent
        AgentModeButton { x: 10; y: 10 }
    }
    Component {
        id: barComponent
        SupervisorModeBar {
            width: 480
            accentColor: "#C7F542"
            surfaceColor: "#000000"
            textColor: "#FFFFFF"
            borderColor: "#2A2A2A"
            errorColor: "#E53935"
            controlFont: Qt.font({ family: "Geist", pixelSize: 14 })
        }
    }

    function find(item, name) { return Finder.find(item, name) }

    function init() {
        verify(testRole.show(RoleCpp, "supervisor", { listen: true, whisper: true, barge: true, agentPanel: true }))
    }

    // What the agent sees by the client's state.
    function test_clientStates_data() {
        return [
            { tag: "no client", client: null, session: "Agent controls unavailable", enabled: false, tagText: "Call tag unavailable" },
            { tag: "not signed in", client: { signedIn: false, ready: false, lastError: "Console session expired" },
              session: "Not signed in to console", enabled: false, error: "Console session expired" },
            { tag: "not loaded", client: { ready: false, callTag: 0, lastError: "availability, script and tagging are not supported by the console API",
                                          cues: [{ text: "Smile", urgency: "info" }] },
              session: "Agent controls unavailable", enabled: false, tagText: "Call tag unavailable", cues: 1,
              error: "availability, script and tagging are not supported by the console API" },
            { tag: "ready", client: {}, session: "", enabled: true, tagText: "No call tag" },
            { tag: "pending", client: { mutationPending: true }, session: "", enabled: false, pending: true },
            { tag: "unknown", client: { mutationPending: true, mutationUnknown: true, lastError: "timed out" },
              session: "", enabled: false, unknown: true, error: "timed out" }
        ]
    }
    function test_clientStates(data) {
        const client = data.client === null ? null : createTemporaryObject(clientComponent, root, data.client)
        const panel = createTemporaryObject(panelComponent, root, { client: client, callId: "c-1" })
        const session = find(panel, "sessionState")
        compare(session.visible, data.session !== "")
        if (data.session !== "")
            compare(session.text, data.session)
        for (const name of ["statusSelector", "ftdButton", "redepositButton"])
            compare(find(panel, name).enabled, data.enabled, name)
        if (data.tagText)
            compare(find(panel, "confirmedTag").text, data.tagText)
        compare(find(panel, "pendingMutation").visible, data.pending === true)
        compare(find(panel, "unknownMutation").visible, data.unknown === true)
        compare(find(panel, "reconcileButton").visible, data.unknown === true)
        compare(find(panel, "agentModeError").visible, data.error !== undefined)
        if (data.error)
            compare(find(panel, "agentModeError").text, data.error)
        if (data.cues)
            tryCompare(find(panel, "coachingCues"), "count", data.cues)
        if (data.unknown) {
            frames.waitForRendering(panel)
            mouseClick(find(panel, "reconcileButton"))
            compare(client.calls[client.calls.length - 1], "reconcile")
        }
    }

    // The panel starts the client for its call, restarts it for a new call id and stops it
    // when it goes.
    function test_clientLife() {
        const client = createTemporaryObject(clientComponent, root, {})
        const panel = panelComponent.createObject(root, { client: client, callId: "c-1" })
        compare(client.calls, ["start c-1"])
        panel.callId = "c-2"
        compare(client.calls, ["start c-1", "start c-2"])
        panel.destroy()
        tryCompare(client, "calls", ["start c-1", "start c-2", "start "])
    }

    // A pick sends the wire name and the box keeps the confirmed value; the tag buttons send
    // theirs; the saved tag shows the client's.
    function test_actions() {
        const client = createTemporaryObject(clientComponent, root, { availability: 1, callTag: 2 })
        const panel = createTemporaryObject(panelComponent, root, { client: client, callId: "c-1" })
        const selector = find(panel, "statusSelector")
        compare(selector.currentIndex, 0)
        selector.activated(2)
        compare(client.calls[1], "availability break")
        compare(selector.currentIndex, 0, "the confirmed value until the client reports")
        client.availability = 3
        compare(selector.currentIndex, 2)
        selector.activated(2)
        compare(client.calls[2], "availability break", "the value already shown is sent again")
        frames.waitForRendering(panel)
        mouseClick(find(panel, "redepositButton"))
        mouseClick(find(panel, "ftdButton"))
        compare(client.calls.slice(3), ["tag redeposit", "tag ftd"])
        compare(find(panel, "confirmedTag").text, "Saved tag: FTD")
        verify(find(panel, "ftdButton").activeTag)
        verify(!find(panel, "redepositButton").activeTag)
        client.callTag = 3
        compare(find(panel, "confirmedTag").text, "Saved tag: Redeposit")
        compare(panel.initialFocusItem(), selector)
    }

    // Only "critical", exactly, is drawn in the danger colours.
    function test_cueColours() {
        const client = createTemporaryObject(clientComponent, root, {
            cues: [{ text: "Offer the <b>discount</b>", urgency: "critical" }, { text: "Slow down", urgency: "CRITICAL" },
                   { text: "Nice", urgency: "info" }] })
        const panel = createTemporaryObject(panelComponent, root, { client: client, callId: "c-1" })
        const list = find(panel, "coachingCues")
        tryCompare(list, "count", 3)
        const colours = []
        for (let i = 0; i < 3; ++i) {
            list.currentIndex = i
            colours.push(Finder.hex(list.currentItem.color))
        }
        compare(colours, ["#261215", "#161616", "#161616"])
        list.currentIndex = 0
        const text = find(list.currentItem, "coachingCueText")
        compare(text.textFormat, Text.PlainText)
        compare(Finder.hex(text.color), "#f87171")
    }

    // The button shows only for a role with the agent panel and a ready call; every click asks.
    function test_button() {
        const button = createTemporaryObject(buttonComponent, root, { callReady: false })
        verify(!button.visible)
        button.callReady = true
        verify(button.visible)
        compare(button.text, "AI")
        compare(button.Accessible.name, "open agent mode panel")
        const spy = signalSpyComponent.createObject(root, { target: button, signalName: "panelRequested" })
        frames.waitForRendering(button)
        mouseClick(button)
        mouseClick(button)
        compare(spy.count, 2)
        verify(testRole.show(RoleCpp, "agent", { agentPanel: false }))
        verify(!button.visible)
    }

    // The bar's state table: buttons checked only by the controller's mode, enabled while
    // available and nothing pending, and the labels.
    function test_modeBar_data() {
        return [
            { tag: "no controller", c: null, enabled: false, checked: [false, false, false], pending: false, error: "" },
            { tag: "not available", c: { available: false, mode: SupervisorMode.Whisper, error: "Mode command cancelled. Remote mode is unconfirmed." },
              enabled: false, checked: [false, true, false], pending: false, error: "Mode command cancelled. Remote mode is unconfirmed." },
            { tag: "available", c: {}, enabled: true, checked: [true, false, false], pending: false, error: "" },
            { tag: "pending", c: { pending: true, mode: SupervisorMode.Join }, enabled: false, checked: [false, false, true], pending: true, error: "" },
            { tag: "not sent", c: { error: "Could not send the mode command. Remote mode is unconfirmed." }, enabled: true,
              checked: [true, false, false], pending: false, error: "Could not send the mode command. Remote mode is unconfirmed." }
        ]
    }
    function test_modeBar(data) {
        const controller = data.c === null ? null : createTemporaryObject(controllerComponent, root, data.c)
        const bar = createTemporaryObject(barComponent, root, { controller: controller })
        const names = ["supervisorListen", "supervisorWhisper", "supervisorJoin"]
        for (let i = 0; i < 3; ++i) {
            compare(find(bar, names[i]).enabled, data.enabled, names[i])
            compare(find(bar, names[i]).checked, data.checked[i], names[i])
        }
        compare(find(bar, "supervisorPending").visible, data.pending)
        compare(find(bar, "supervisorError").visible, data.error !== "")
        compare(find(bar, "supervisorError").text, data.error)
    }

    // A click asks for the button's mode (again for the checked one) and changes no highlight;
    // a press begun under another controller sends nothing.
    function test_modeBarClicks() {
        const first = createTemporaryObject(controllerComponent, root, {})
        const bar = createTemporaryObject(barComponent, root, { controller: first })
        frames.waitForRendering(bar)
        const whisper = find(bar, "supervisorWhisper")
        mouseClick(whisper)
        compare(first.requests, [SupervisorMode.Whisper])
        verify(!whisper.checked, "no highlight before the controller's mode says so")
        mouseClick(find(bar, "supervisorListen"))
        compare(first.requests, [SupervisorMode.Whisper, SupervisorMode.Listen])
        first.mode = SupervisorMode.Whisper
        verify(whisper.checked)
        const second = createTemporaryObject(controllerComponent, root, {})
        mousePress(whisper)
        bar.controller = second
        mouseRelease(whisper)
        compare(second.requests, [])
        compare(first.requests.length, 2)
    }

    // Hidden features take no room: a lone Listen spans the card; none leaves an 8-pixel card.
    // The caption is the font size less 2, never below 11.
    function test_modeBarLayout() {
        verify(testRole.show(RoleCpp, "team_lead", { listen: true }))
        const controller = createTemporaryObject(controllerComponent, root, {})
        const bar = createTemporaryObject(barComponent, root, { controller: controller })
        frames.waitForRendering(bar)
        const card = find(bar, "supervisorModeCard")
        compare(find(bar, "supervisorListen").width, card.width - 8)
        verify(!find(bar, "supervisorWhisper").visible)
        verify(testRole.show(RoleCpp, "team_lead", {}))
        tryCompare(card, "implicitHeight", 8)
        for (const pair of [[14, 12], [12, 11], [10, 11]]) {
            bar.controlFont = Qt.font({ family: "Geist", pixelSize: pair[0] })
            compare(find(bar, "supervisorModeCaption").font.pixelSize, pair[1])
        }
    }

    Component { id: signalSpyComponent; SignalSpy {} }
}
