import QtQuick
import QtTest
import EdgeStatusCpp
import Tavrel
import "../../StandIn"
import "../Finder.js" as Finder

// The server picker over a stand-in of the edge status object (its picker properties and calls,
// named as such: the runner's real one has no edge service behind it), and without a backend.
TestCase {
    id: root
    name: "ServerPicker"
    when: windowShown
    width: 500
    height: 600
    visible: true

    Component { id: backendComponent; EdgeStatusStandIn {} }
    Component {
        id: pickerComponent
        ServerPicker { x: 20; y: 20; width: 340 }
    }

    function row(code, city, ping, state, quality, extra) {
        return Object.assign({ code: code, city: city, ping: ping, state: state, quality: quality,
                               eligible: true, selected: false, fastest: false }, extra || {})
    }
    function openPopup(picker) {
        mouseClick(Finder.find(picker, "serverPickerButton"))
        const popup = Finder.findObject(picker, "serverPickerPopup")
        tryCompare(popup, "opened", true)
        return popup
    }
    function rowItem(popup, code) { return Finder.find(popup.contentItem, "serverRow_" + code) }

    function test_noBackend() {
        const picker = createTemporaryObject(pickerComponent, root, { backend: null })
        const button = Finder.find(picker, "serverPickerButton")
        verify(!button.enabled)
        compare(button.text, "Automatic (fastest) \u00B7 Testing\u2026")
        verify(!Finder.find(picker, "serverPreferenceError").visible)
        verify(!Finder.find(picker, "serverFallbackOffer").visible)
        verify(!Finder.find(picker, "acceptFastest").visible)
    }

    // Ping text and dot colour per row, the fastest tag in the accessible name, the pinned row.
    function test_rows_data() {
        return [
            { tag: "testing", r: row("t", "Lyon", 40, "testing", "neutral"), ping: "Testing\u2026", dot: "#8c9388" },
            { tag: "zero", r: row("z", "Paris", 0, "reachable", "green"), ping: "0 ms", dot: "#77c84a" },
            { tag: "79", r: row("a", "Oslo", 79, "reachable", "green"), ping: "79 ms", dot: "#77c84a" },
            { tag: "80", r: row("b", "Rome", 80, "reachable", "amber"), ping: "80 ms", dot: "#efb64c" },
            { tag: "200", r: row("c", "Bern", 200, "reachable", "amber"), ping: "200 ms", dot: "#efb64c" },
            { tag: "201", r: row("d", "Kyiv", 201, "reachable", "red"), ping: "201 ms", dot: "#e56565" },
            { tag: "unreachable", r: row("u", "Riga", -1, "unreachable", "red"), ping: "Unreachable", dot: "#e56565" },
            { tag: "fastest", r: row("f", "Nice", 12, "reachable", "green", { fastest: true }), ping: "12 ms", dot: "#77c84a",
              name: "Nice, 12 ms, Fastest" },
            { tag: "pinned unreachable", r: row("p", "Graz", -1, "unreachable", "red", { selected: true }), ping: "Unreachable",
              dot: "#e56565", checked: true }
        ]
    }
    function test_rows(data) {
        const backend = createTemporaryObject(backendComponent, root, { serverRows: [data.r] })
        const picker = createTemporaryObject(pickerComponent, root, { backend: backend })
        const popup = openPopup(picker)
        tryVerify(() => rowItem(popup, data.r.code) !== null)
        const item = rowItem(popup, data.r.code)
        verify(item)
        compare(Finder.find(item, "serverPing").text, data.ping)
        compare(Finder.hex(Finder.find(item, "serverQualityDot").color), data.dot)
        compare(Finder.find(item, "serverFastestTag").visible, data.r.fastest)
        compare(item.Accessible.name, data.name ?? (data.r.city + ", " + data.ping))
        compare(item.checked, data.checked === true)
        compare(item.Accessible.description, data.checked ? "Selected" : "")
        popup.close()
    }

    // A click pins the row's code and closes the popup; automatic and Test again call through;
    // a call disables every choice but the test; an ineligible server stays listed, disabled.
    function test_choices() {
        const backend = createTemporaryObject(backendComponent, root, {
            serverRows: [row("par", "Paris", 20, "reachable", "green", { fastest: true }),
                         row("lon", "London", 60, "reachable", "green", { eligible: false })] })
        const picker = createTemporaryObject(pickerComponent, root, { backend: backend })
        let popup = openPopup(picker)
        tryVerify(() => rowItem(popup, "lon") !== null)
        verify(!rowItem(popup, "lon").enabled)
        mouseClick(rowItem(popup, "par"))
        tryCompare(popup, "opened", false)
        compare(backend.calls, ["pin par"])
        compare(rowItem(popup, "par").checked, false, "the row shows the backend's choice, not the click")
        popup = openPopup(picker)
        mouseClick(Finder.find(popup.contentItem, "testServersAgain"))
        verify(popup.opened, "a test keeps the popup open")
        mouseClick(Finder.find(popup.contentItem, "serverAutomatic"))
        tryCompare(popup, "opened", false)
        compare(backend.calls, ["pin par", "scan", "automatic"])
        backend.callActive = true
        backend.scanning = true
        popup = openPopup(picker)
        verify(!rowItem(popup, "par").enabled)
        verify(!Finder.find(popup.contentItem, "serverAutomatic").enabled)
        const test = Finder.find(popup.contentItem, "testServersAgain")
        compare(test.text, "Testing\u2026")
        verify(!test.enabled)
        backend.scanning = false
        verify(test.enabled, "a call leaves Test again enabled")
        popup.close()
    }

    // The error line and the offer with its buttons; "Use fastest" is off during a call.
    function test_errorAndOffer() {
        const backend = createTemporaryObject(backendComponent, root, {})
        const picker = createTemporaryObject(pickerComponent, root, { backend: backend })
        verify(!Finder.find(picker, "serverPreferenceError").visible)
        backend.secureErrorText = "Server choice could not be saved."
        verify(Finder.find(picker, "serverPreferenceError").visible)
        backend.fallbackOffer = "Pinned server is unreachable. Use Paris, the fastest server?"
        compare(Finder.find(picker, "serverFallbackOffer").text, backend.fallbackOffer)
        const accept = Finder.find(picker, "acceptFastest")
        frames.waitForRendering(picker)
        mouseClick(accept)
        mouseClick(Finder.find(picker, "dismissFastest"))
        compare(backend.calls, ["accept", "dismiss"])
        backend.callActive = true
        verify(!accept.enabled)
        verify(Finder.find(picker, "dismissFastest").enabled)
    }

    // The popup stays inside the window with 12 pixels to spare.
    function test_popupPlacement() {
        const backend = createTemporaryObject(backendComponent, root, {})
        const picker = createTemporaryObject(pickerComponent, root, { backend: backend })
        picker.width = 600
        picker.y = root.height - 60
        const popup = openPopup(picker)
        compare(popup.width, root.width - 24)
        compare(popup.x, 12)
        compare(popup.height, Math.min(420, root.height - 24))
        compare(popup.y + popup.height, root.height - 12)
        popup.close()
    }
}
