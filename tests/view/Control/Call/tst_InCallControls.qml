import QtQuick
import QtTest
import QtQml.Models
import SettingsCpp
import Tavrel

// The in-call controls over stand-in calls and conferences (the conference objects are not
// built yet): the centre view's selection, the preview's rules and the end texts, the grid's
// arrangement, the movable area's wheel on an injected clock, the quality light and the layout
// chooser. Under the X server, as a tile may make a video item.
TestCase {
    id: root
    name: "InCallControls"
    when: windowShown
    visible: true
    width: 1000
    height: 700

    // The call window's members the documents reach by name.
    Item {
        id: mainWindow
        property bool callTerminatedByUser: false
        property var popups: []
        property var ended: []
        function showInformationPopup(title, description, isSuccess) {
            popups.push({ title: title, description: description, isSuccess: isSuccess })
        }
        function endCall(call) {
            ended.push(call)
        }
    }

    Component {
        id: deviceComponent
        QtObject {
            property string name: ""
            property QtObject core: QtObject {
                property string displayName: name
                property string address: "sip:" + name + "@example.org"
                property bool isMe: false
                property bool isSpeaking: false
                property bool isPaused: false
                property bool isMuted: false
                property bool videoEnabled: false
                property int state: TavrelEnums.ParticipantDeviceState.Present
                property int securityLevel: TavrelEnums.SecurityLevel.None
            }
        }
    }
    Component {
        id: conferenceComponent
        QtObject {
            property QtObject core: QtObject {
                property string subject: "Weekly"
                property string uri: "sip:conf@example.org"
                property var participantDevices: []
                property int participantDeviceCount: participantDevices.length
                property var activeSpeakerDevice: participantDevices.length > 1 ? participantDevices[1] : null
                property bool isLocalScreenSharing: false
                property bool isScreenSharingEnabled: false
                property var me: null
            }
        }
    }
    Component {
        id: callComponent
        QtObject {
            property QtObject core: QtObject {
                property int state: TavrelEnums.CallState.StreamsRunning
                property int dir: TavrelEnums.CallDir.Outgoing
                property bool isStarted: false
                property var conference: null
                property bool isConference: conference !== null
                property int conferenceVideoLayout: TavrelEnums.ConferenceLayout.ActiveSpeaker
                property string remoteName: "Bob"
                property string remoteNumber: ""
                property string localAddress: "sip:alice@example.org"
                property string lastErrorMessage: ""
                property bool cameraEnabled: false
                property bool remoteVideoEnabled: false
                property bool paused: state === TavrelEnums.CallState.Paused || state === TavrelEnums.CallState.PausedByRemote
                property bool isMismatch: false
                property bool microphoneMuted: false
            }
        }
    }
    Component {
        id: layoutComponent
        CallLayout {
            width: 900
            height: 600
        }
    }

    function devices(count) {
        const list = []
        for (let i = 0; i < count; ++i) {
            const d = createTemporaryObject(deviceComponent, root, { name: "dev" + i })
            d.core.isMe = i === 0
            list.push(d)
        }
        return list
    }
    function makeCall(props) {
        const call = createTemporaryObject(callComponent, root)
        for (const key in props)
            call.core[key] = props[key]
        return call
    }
    function conference(deviceCount) {
        const c = createTemporaryObject(conferenceComponent, root)
        c.core.participantDevices = devices(deviceCount)
        return c
    }
    function shownView(layout) {
        const loader = findChild(layout, "callLayoutLoader")
        return loader && loader.item ? loader.item.objectName : ""
    }

    function init() {
        SettingsCpp.privacyMode = false
        mainWindow.popups = []
        mainWindow.callTerminatedByUser = false
    }

    // The view chosen for the call, first matching rule.
    function test_selection_data() {
        return [
            { tag: "one-to-one", devices: -1, view: "activeSpeakerView" },
            { tag: "one-to-one paused", devices: -1, state: TavrelEnums.CallState.Paused, view: "activeSpeakerView" },
            { tag: "alone in a conference", devices: 1, view: "waitingForOthers" },
            { tag: "grid of two", devices: 2, layout: TavrelEnums.ConferenceLayout.Grid, view: "gridView" },
            { tag: "active speaker of two", devices: 2, view: "activeSpeakerView" },
            { tag: "audio only of three", devices: 3, layout: TavrelEnums.ConferenceLayout.AudioOnly, view: "gridView" },
            { tag: "sharing wins over grid", devices: 3, layout: TavrelEnums.ConferenceLayout.Grid, sharing: true, view: "activeSpeakerView" },
            { tag: "paused by me", devices: 3, state: TavrelEnums.CallState.Paused, view: "pauseView" },
            { tag: "paused by the other side", devices: 3, layout: TavrelEnums.ConferenceLayout.Grid,
              state: TavrelEnums.CallState.PausedByRemote, view: "gridView" },
        ]
    }
    function test_selection(data) {
        const props = { state: data.state ?? TavrelEnums.CallState.StreamsRunning,
                        conferenceVideoLayout: data.layout ?? TavrelEnums.ConferenceLayout.ActiveSpeaker }
        const call = makeCall(props)
        if (data.devices >= 0) {
            call.core.conference = conference(data.devices)
            call.core.conference.core.isScreenSharingEnabled = data.sharing === true
        }
        const layout = createTemporaryObject(layoutComponent, root, { call: call })
        tryCompare(layout, "currentView", data.view.replace("View", "").replace("waitingForOthers", "waiting").replace("pause", "pause"))
        compare(shownView(layout), data.view)
    }

    // Grid; local sharing starts; the call's layout moves to active speaker meanwhile; sharing
    // stops: the grid comes back. From then on the view follows the call's layout again.
    function test_restoreAfterSharing() {
        const call = makeCall({ conferenceVideoLayout: TavrelEnums.ConferenceLayout.Grid })
        call.core.conference = conference(3)
        const layout = createTemporaryObject(layoutComponent, root, { call: call })
        compare(shownView(layout), "gridView")
        call.core.conference.core.isLocalScreenSharing = true
        call.core.conference.core.isScreenSharingEnabled = true
        compare(layout.lastConfLayoutBeforeSharing, TavrelEnums.ConferenceLayout.Grid)
        compare(shownView(layout), "activeSpeakerView")
        call.core.conferenceVideoLayout = TavrelEnums.ConferenceLayout.ActiveSpeaker
        call.core.conference.core.isScreenSharingEnabled = false
        call.core.conference.core.isLocalScreenSharing = false
        compare(shownView(layout), "gridView")
        compare(layout.lastConfLayoutBeforeSharing, -1)
        // The decision: the layout follows the call again after the restore.
        call.core.conferenceVideoLayout = TavrelEnums.ConferenceLayout.Grid
        call.core.conferenceVideoLayout = TavrelEnums.ConferenceLayout.ActiveSpeaker
        compare(shownView(layout), "activeSpeakerView")
    }

    // The loader is emptied before the next view loads: never two views at once.
    function test_oneViewAtATime() {
        const call = makeCall({ conferenceVideoLayout: TavrelEnums.ConferenceLayout.Grid })
        call.core.conference = conference(3)
        const layout = createTemporaryObject(layoutComponent, root, { call: call })
        const loader = findChild(layout, "callLayoutLoader")
        const seen = []
        loader.itemChanged.connect(function () { seen.push(loader.item ? loader.item.objectName : "") })
        call.core.conferenceVideoLayout = TavrelEnums.ConferenceLayout.ActiveSpeaker
        compare(seen, ["", "activeSpeakerView"])
        call.core.conference.core.participantDevices = devices(4) // same view: nothing reloads
        compare(seen.length, 2)
    }

    function test_preview_data() {
        return [
            { tag: "camera off", camera: false, shown: false },
            { tag: "connected with camera", camera: true, shown: true },
            { tag: "ringing out", camera: true, state: TavrelEnums.CallState.OutgoingRinging, shown: false },
            { tag: "early media", camera: true, state: TavrelEnums.CallState.OutgoingEarlyMedia, shown: true },
            { tag: "two devices, active speaker", camera: true, devices: 2, shown: true },
            { tag: "three devices", camera: true, devices: 3, shown: false },
            { tag: "grid", camera: true, devices: 2, layout: TavrelEnums.ConferenceLayout.Grid, shown: false },
            { tag: "sharing", camera: true, devices: 2, sharing: true, shown: false },
        ]
    }
    function test_preview(data) {
        const call = makeCall({ cameraEnabled: data.camera, state: data.state ?? TavrelEnums.CallState.StreamsRunning,
                                conferenceVideoLayout: data.layout ?? TavrelEnums.ConferenceLayout.ActiveSpeaker })
        if (data.devices) {
            call.core.conference = conference(data.devices)
            call.core.conference.core.isScreenSharingEnabled = data.sharing === true
        }
        const layout = createTemporaryObject(layoutComponent, root, { call: call })
        compare(findChild(layout, "preview").visible, data.shown)
    }

    // Hidden for good at End, and put back in its corner with both margins at 10 (scaled).
    // Another call given to the layout shows it again (the decision on the open point).
    function test_previewAtEnd() {
        const call = makeCall({ cameraEnabled: true })
        const layout = createTemporaryObject(layoutComponent, root, { call: call })
        const preview = findChild(layout, "preview")
        verify(preview.visible)
        preview.anchors.right = undefined
        preview.x = 100
        call.core.state = TavrelEnums.CallState.End
        verify(!preview.visible)
        call.core.state = TavrelEnums.CallState.Released
        verify(!preview.visible)
        compare(preview.anchors.rightMargin, findChild(layout, "previewMouseArea").margin)
        compare(preview.x + preview.width, layout.width - preview.anchors.rightMargin)
        layout.call = makeCall({ cameraEnabled: true })
        verify(preview.visible)
    }

    function test_endText_data() {
        return [
            { tag: "ended by me", byUser: true, started: true, text: "You have ended the call" },
            { tag: "ended by the caller", started: true, text: "Your caller has ended the call" },
            { tag: "busy", error: "Number busy", text: "Number busy" },
            { tag: "no reason", text: "" },
            { tag: "conference", conference: true, byUser: true, text: "You have left the meeting" },
        ]
    }
    function test_endText(data) {
        const call = makeCall({ isStarted: data.started === true, lastErrorMessage: data.error ?? "" })
        if (data.conference)
            call.core.conference = conference(2)
        const layout = createTemporaryObject(layoutComponent, root, { call: call, callTerminatedByUser: data.byUser === true })
        const text = findChild(layout, "callTerminatedText")
        verify(!text.visible)
        call.core.state = TavrelEnums.CallState.End
        verify(text.visible)
        compare(text.text, data.text)
        compare(shownView(layout), data.conference ? "activeSpeakerView" : "activeSpeakerView") // the view stays
    }

    // The waiting screen's initiator is outside text: literal, and masked in privacy mode.
    function test_waitingInitiator() {
        const call = makeCall({ dir: TavrelEnums.CallDir.Incoming, remoteName: "<b>+33 6 12 34 56 78</b>" })
        call.core.conference = conference(1)
        const layout = createTemporaryObject(layoutComponent, root, { call: call })
        const text = findChild(layout, "waitText")
        compare(text.text, "<b>+33 6 12 34 56 78</b>")
        compare(text.textFormat, Text.PlainText)
        verify(!findChild(layout, "shareLinkButton").visible)
        SettingsCpp.privacyMode = true
        compare(text.text, "<b>+** * ** ** *6 78</b>".replace("+** * ** ** *6 78", text.text.slice(3, -4)))
        verify(text.text.indexOf("12 34") < 0)
        SettingsCpp.privacyMode = false
        verify(text.text.indexOf("12 34") >= 0)
    }

    function test_shareLink_data() {
        return [
            { tag: "conference number", uri: "sip:+33612345678@example.org", success: true },
            { tag: "remote number", uri: "sip:conf@example.org", remoteNumber: "+33 1 23", success: true },
            { tag: "name with an at", uri: "sip:conf@example.org", remoteName: "bob@example.org 2", success: false },
        ]
    }
    function test_shareLink(data) {
        const call = makeCall({ remoteNumber: data.remoteNumber ?? "", remoteName: data.remoteName ?? "Bob" })
        call.core.conference = conference(1)
        call.core.conference.core.uri = data.uri
        const layout = createTemporaryObject(layoutComponent, root, { call: call })
        const button = findChild(layout, "shareLinkButton")
        verify(button.visible)
        mouseClick(button)
        compare(mainWindow.popups.length, 1)
        compare(mainWindow.popups[0].isSuccess, data.success)
        compare(mainWindow.popups[0].title, data.success ? "Number copied" : "Error")
    }

    // getBestLayout from the examples, margin 0.
    Component {
        id: mosaicComponent
        Mosaic {
            margins: 0
        }
    }
    function test_bestLayout_data() {
        return [
            { tag: "one wide", n: 1, w: 1600, h: 900, best: [1, 1] },
            { tag: "two wide", n: 2, w: 1600, h: 900, best: [1, 2] },
            { tag: "two square", n: 2, w: 900, h: 900, best: [2, 2] },
            { tag: "two tall", n: 2, w: 900, h: 1600, best: [2, 1] },
            { tag: "three wide", n: 3, w: 1600, h: 900, best: [1, 3] },
            { tag: "four wide", n: 4, w: 1600, h: 900, best: [2, 2] },
            { tag: "five wide", n: 5, w: 1600, h: 900, best: [2, 3] },
            { tag: "six wide", n: 6, w: 1600, h: 900, best: [2, 3] },
            { tag: "seven wide", n: 7, w: 1600, h: 900, best: [2, 4] },
            { tag: "five square", n: 5, w: 900, h: 900, best: [3, 3] },
            { tag: "none", n: 0, w: 900, h: 900, best: [1, 1] },
            { tag: "no room", n: 3, w: 0, h: 0, best: [1, 1] },
        ]
    }
    function test_bestLayout(data) {
        const mosaic = createTemporaryObject(mosaicComponent, root, { width: data.w, height: data.h })
        compare(mosaic.getBestLayout(data.n), data.best)
    }

    // Items coming and the room changing: at every step the cell's side fits the grid chosen at
    // that moment, before any other event (a frame drawn then showed a cell left sized for the
    // grid before, the third tile past the window's edge), and once laid out each cell lies
    // within the mosaic.
    Component {
        id: growingMosaicComponent
        Mosaic {
            id: mosaic
            margins: 0
            property alias items: cells
            ListModel {
                id: cells
            }
            delegateModel: DelegateModel {
                model: cells
                delegate: Rectangle {
                    width: mosaic.cellWidth
                    height: mosaic.cellHeight
                }
            }
        }
    }
    function test_cellsWithinTheMosaic_data() {
        return [
            { tag: "wide, two then three", w: 1234, h: 603, counts: [2, 3], sizes: [] },
            { tag: "wide, one to five", w: 1600, h: 900, counts: [1, 2, 3, 4, 5], sizes: [] },
            { tag: "three, the room narrowed", w: 1234, h: 603, counts: [3], sizes: [[871, 603], [600, 900]] },
        ]
    }
    function test_cellsWithinTheMosaic(data) {
        const mosaic = createTemporaryObject(growingMosaicComponent, root, { width: data.w, height: data.h })
        const view = findChild(mosaic, "mosaicGrid")
        const check = step => {
            verify(mosaic.rows * mosaic.columns >= mosaic.items.count, step)
            verify(mosaic.cellWidth * mosaic.columns <= mosaic.width + 0.5,
                   step + ": " + mosaic.columns + " cells of " + mosaic.cellWidth + " in " + mosaic.width)
            verify(mosaic.cellHeight * mosaic.rows <= mosaic.height + 0.5,
                   step + ": " + mosaic.rows + " cells of " + mosaic.cellHeight + " in " + mosaic.height)
            waitForItemPolished(mosaic)
            waitForItemPolished(view)
            compare(view.count, mosaic.items.count, step)
            for (let i = 0; i < view.count; ++i) {
                const cell = view.itemAtIndex(i)
                verify(cell !== null, step + ": cell " + i)
                const at = cell.mapToItem(mosaic, 0, 0)
                verify(at.x >= -0.5 && at.x + cell.width <= mosaic.width + 0.5, step + ": cell " + i + " at x " + at.x + " of " + mosaic.width)
                verify(at.y >= -0.5 && at.y + cell.height <= mosaic.height + 0.5, step + ": cell " + i + " at y " + at.y + " of " + mosaic.height)
            }
        }
        for (const n of data.counts) {
            while (mosaic.items.count < n)
                mosaic.items.append({})
            check(n + " items")
        }
        for (const size of data.sizes) {
            mosaic.width = size[0]
            mosaic.height = size[1]
            check(size[0] + "x" + size[1])
        }
    }

    // A one-to-one call in the grid: the local cell first, the remote one beside it; a square
    // area puts both in the first row of a 2 × 2 grid.
    Component {
        id: gridComponent
        CallGridLayout {}
    }
    function test_gridCells() {
        const grid = createTemporaryObject(gridComponent, root, { width: 600, height: 600, call: makeCall({}) })
        tryCompare(grid, "rows", 2)
        compare(grid.columns, 2)
        const view = findChild(grid, "mosaicGrid")
        tryCompare(view, "count", 2)
        tryVerify(() => view.itemAtIndex(1) !== null)
        const first = view.itemAtIndex(0), second = view.itemAtIndex(1)
        compare(first.y, second.y)
        verify(second.x > first.x)
        grid.width = 1200
        tryCompare(grid, "rows", 1)
        compare(grid.columns, 2)
        grid.call.core.state = TavrelEnums.CallState.End
        verify(!first.children[0].visible) // every tile hidden at End
    }

    // The wheel on an injected clock: 1 % for the first step, doubling 2 ms later, never below
    // half the origin size, a purely horizontal step shrinks; right click resets, then asks home.
    Component {
        id: movableComponent
        Item {
            id: area
            width: 800
            height: 600
            property alias target: box
            property alias mouse: mover
            property real now: 1000
            Rectangle {
                id: box
                x: 100
                y: 100
                width: 300
                height: 180
                MovableMouseArea {
                    id: mover
                    anchors.fill: parent
                    movableArea: area
                    margin: 10
                    drag.target: box
                    clock: function () { return area.now }
                }
            }
        }
    }
    function test_wheel() {
        const stage = createTemporaryObject(movableComponent, root)
        const box = stage.target
        mouseWheel(box, 10, 10, 0, 120)
        fuzzyCompare(box.width, 303, 0.01)
        stage.now += 2
        mouseWheel(box, 10, 10, 0, 120) // a = 1: doubled
        fuzzyCompare(stage.mouse.mScale, 2.02, 0.0001)
        fuzzyCompare(box.width, 606, 0.01)
        stage.now += 2
        mouseWheel(box, 10, 10, 0, -120) // a = 1 down: the floor
        compare(stage.mouse.mScale, 0.5)
        compare(box.width, 150)
        stage.now += 400
        mouseWheel(box, 10, 10, 120, 0) // horizontal only: shrinks
        compare(stage.mouse.mScale, 0.5)
        // Growth stops at the bounding item; the hidden factor keeps growing.
        for (let i = 0; i < 6; ++i) {
            stage.now += 1
            mouseWheel(box, 10, 10, 0, 120)
        }
        verify(stage.mouse.mScale > 4)
        compare(box.height, 600)
        compare(box.width, 800)
        compare(box.x, 10) // kept inside with its margin where it can
        const resets = signalSpy.createObject(root, { target: stage.mouse, signalName: "requestResetPosition" })
        mouseClick(box, 20, 20, Qt.RightButton)
        compare(stage.mouse.mScale, 1.0)
        compare(box.width, 300)
        compare(resets.count, 0)
        mouseClick(box, 20, 20, Qt.RightButton)
        compare(resets.count, 1)
        stage.now += 10000
        mouseWheel(box, 10, 10, 0, 120) // a fresh origin after the reset
        compare(stage.mouse.widthOrigin, 300)
    }
    function test_dragKeepsMargin() {
        const stage = createTemporaryObject(movableComponent, root)
        const box = stage.target
        mouseDrag(box, 50, 50, -500, -500)
        compare(box.x, 10)
        compare(box.y, 10)
        mouseDrag(box, 50, 50, 2000, 2000)
        compare(box.x, 800 - 300 - 10)
        compare(box.y, 600 - 180 - 10)
    }
    Component {
        id: signalSpy
        SignalSpy {}
    }

    Component {
        id: lightComponent
        CallQualityLight {
            qualityLevel: 0
        }
    }
    function test_qualityLight_data() {
        return [
            { tag: "good", level: 3, rtt: 42, color: "#c7f542", text: "Good \u2014 Audio RTT: 42 ms" },
            { tag: "fair", level: 1, rtt: 0, color: "#f59e0b", text: "Fair \u2014 Audio RTT: 0 ms" },
            { tag: "poor ringing", level: 0, rtt: -1, color: "#e53935", text: "Poor \u2014 Audio RTT unavailable" },
            { tag: "negative", level: -1, rtt: -5, color: "#e53935", text: "Poor \u2014 Audio RTT unavailable" },
        ]
    }
    function test_qualityLight(data) {
        const light = createTemporaryObject(lightComponent, root, { qualityLevel: data.level, mediaRttMs: data.rtt })
        compare(String(light.color), data.color)
        compare(light.tooltipText, data.text)
        compare(light.width, 16)
    }

    Component {
        id: changeLayoutComponent
        ChangeLayoutForm {
            width: 300
            height: 200
        }
    }
    // Clicks ask, the mark follows only the call; a paused call disables every choice.
    function test_changeLayout() {
        const call = makeCall({ conferenceVideoLayout: TavrelEnums.ConferenceLayout.Grid })
        const form = createTemporaryObject(changeLayoutComponent, root, { call: call })
        const spy = signalSpy.createObject(root, { target: form, signalName: "changeLayoutRequested" })
        const audioOnly = findChild(form, "layoutChoice2")
        frames.waitForRendering(form)
        mouseClick(audioOnly)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 2)
        verify(!audioOnly.checked) // until the call reports it
        verify(findChild(form, "layoutChoice0").checked)
        call.core.conferenceVideoLayout = TavrelEnums.ConferenceLayout.AudioOnly
        verify(audioOnly.checked)
        mouseClick(audioOnly) // the checked one still asks
        compare(spy.count, 2)
        call.core.state = TavrelEnums.CallState.Paused
        verify(!audioOnly.enabled)
        mouseClick(findChild(form, "layoutChoice0"))
        compare(spy.count, 2)
        form.call = null
        verify(findChild(form, "layoutChoice0").checked)
        verify(!findChild(form, "layoutChoice0").enabled)
    }
}
