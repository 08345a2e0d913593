import QtQuick
import QtTest
import UpdateCpp
import Tavrel
import "../../StandIn"
import "../Finder.js" as Finder

// The update banner and the update card over a stand-in of the self-updater (the surface of
// UpdateCpp, named as such: the runner's real updater is disabled and reaches none of these
// states), with the real enum values of UpdateCpp.
TestCase {
    id: root
    name: "UpdatePanels"
    when: windowShown
    width: 900
    height: 400
    visible: true

    Component { id: updaterComponent; UpdaterStandIn {} }
    Component { id: bannerComponent; UpdateBanner { width: 800 } }
    Component { id: cardComponent; UpdateAboutCard { width: 500 } }

    readonly property var bannerButtons: ["updateRestartNow", "updateNotNow", "updateInstallNow", "updateTonight", "updateLater", "updateDownload"]

    function shownButtons(banner) {
        return bannerButtons.filter(name => Finder.find(banner, name).visible)
    }

    function test_banner_data() {
        return [
            { tag: "ready", s: { state: UpdateCpp.ReadyToInstall }, text: "RururarEzov 2.4.0 is ready to install.",
              buttons: ["updateInstallNow", "updateTonight", "updateLater"] },
            { tag: "countdown", s: { state: UpdateCpp.ReadyToInstall, countdown: 27 },
              text: "RururarEzov 2.4.0 is ready. Restarting to update in 27 s.", buttons: ["updateRestartNow", "updateNotNow"] },
            { tag: "critical countdown", s: { state: UpdateCpp.ReadyToInstall, critical: true, countdown: 9 },
              text: "Critical update 2.4.0 is ready. Restarting in 9 s.", buttons: ["updateRestartNow", "updateNotNow"] },
            { tag: "critical", s: { state: UpdateCpp.ReadyToInstall, critical: true },
              text: "Critical update 2.4.0 is ready to install.", buttons: ["updateRestartNow"] },
            { tag: "tonight", s: { state: UpdateCpp.ReadyToInstall, tonightScheduled: true },
              text: "RururarEzov 2.4.0 will install tonight after 22:00.", buttons: ["updateRestartNow"] },
            { tag: "administrator", s: { state: UpdateCpp.ReadyToInstall, needsAdmin: true },
              text: "RururarEzov 2.4.0 is ready. Installing it needs administrator approval.", buttons: ["updateRestartNow"],
              first: "Install (administrator)" },
            { tag: "waiting critical", s: { state: UpdateCpp.WaitingForCall, critical: true, installsAfterCall: true },
              text: "Critical update 2.4.0 will install after your call.", buttons: [] },
            { tag: "waiting critical, no install after the call", s: { state: UpdateCpp.WaitingForCall, critical: true },
              text: "Critical update 2.4.0 is ready. You can install it after your call.", buttons: [] },
            { tag: "waiting, asked for", s: { state: UpdateCpp.WaitingForCall, installsAfterCall: true },
              text: "RururarEzov 2.4.0 will install after your call.", buttons: [] },
            { tag: "waiting, unasked", s: { state: UpdateCpp.WaitingForCall },
              text: "RururarEzov 2.4.0 is ready. You can install it after your call.", buttons: [] },
            { tag: "notify, link", s: { state: UpdateCpp.NotifyOnly, downloadUrl: "https://example.org/p.deb" },
              text: "RururarEzov 2.4.0 is available.", buttons: ["updateDownload"] },
            { tag: "notify, no link", s: { state: UpdateCpp.NotifyOnly }, text: "RururarEzov 2.4.0 is available.", buttons: [] },
            { tag: "failed, retry", s: { state: UpdateCpp.Error, canInstall: true, statusText: "Could not start the installer: gone" },
              text: "Could not start the installer: gone", buttons: ["updateRestartNow"], first: "Retry" },
            { tag: "failed, no install", s: { state: UpdateCpp.Error, statusText: "Could not check for updates: x" }, hidden: true },
            { tag: "idle", s: { state: UpdateCpp.Idle }, hidden: true },
            { tag: "disabled", s: { state: UpdateCpp.Disabled }, hidden: true, noRoom: true },
            { tag: "blocked while disabled", s: { state: UpdateCpp.Disabled, newCallsBlocked: true },
              text: "This version is no longer supported, update to continue", buttons: [] },
            { tag: "deferred", s: { state: UpdateCpp.Deferred }, hidden: true },
            { tag: "blocked while idle", s: { state: UpdateCpp.Idle, newCallsBlocked: true },
              text: "This version is no longer supported, update to continue", buttons: [] },
            { tag: "blocked while ready", s: { state: UpdateCpp.ReadyToInstall, newCallsBlocked: true, releaseNotes: "Fixes" },
              text: "This version is no longer supported, update to continue", buttons: ["updateInstallNow", "updateTonight", "updateLater"] }
        ]
    }
    function test_banner(data) {
        const updater = createTemporaryObject(updaterComponent, root, data.s)
        const banner = createTemporaryObject(bannerComponent, root, { updater: updater })
        // Its host keeps its room in every run whose updater can show it, shown or hidden.
        compare(banner.mayShow, !data.noRoom)
        if (data.hidden) {
            verify(!banner.visible)
            return
        }
        verify(banner.visible)
        compare(Finder.find(banner, "updateBannerText").lineCount, 1)
        compare(Finder.find(banner, "updateBannerText").text, data.text)
        compare(banner.Accessible.name, data.text)
        compare(shownButtons(banner), data.buttons)
        if (data.first)
            compare(Finder.find(banner, "updateRestartNow").text, data.first)
        compare(Finder.hex(banner.color), data.s.critical ? "#fff3e0" : "#1f260d")
    }

    // The buttons call the updater; the countdown text follows the updater's seconds.
    function test_bannerActions() {
        const updater = createTemporaryObject(updaterComponent, root, { state: UpdateCpp.ReadyToInstall })
        const banner = createTemporaryObject(bannerComponent, root, { updater: updater })
        frames.waitForRendering(banner)
        mouseClick(Finder.find(banner, "updateInstallNow"))
        mouseClick(Finder.find(banner, "updateTonight"))
        mouseClick(Finder.find(banner, "updateLater"))
        compare(updater.calls, ["installNow", "scheduleTonight", "postpone"])
        updater.countdown = 30
        compare(Finder.find(banner, "updateBannerText").text, "RururarEzov 2.4.0 is ready. Restarting to update in 30 s.")
        updater.countdown = 29
        compare(Finder.find(banner, "updateBannerText").text, "RururarEzov 2.4.0 is ready. Restarting to update in 29 s.")
        Finder.find(banner, "updateNotNow").clicked()
        Finder.find(banner, "updateRestartNow").clicked()
        compare(updater.calls.slice(3), ["postpone", "restartNow"])
    }

    // One height whatever the banner shows or says: hidden, offering, counting down, waiting,
    // failed with a long text, with long notes; its buttons stay inside it.
    function test_bannerKeepsItsHeight() {
        const updater = createTemporaryObject(updaterComponent, root, { state: UpdateCpp.Idle })
        const banner = createTemporaryObject(bannerComponent, root, { updater: updater })
        const height = banner.implicitHeight
        verify(height > 0)
        const longText = "Could not start the installer: " + "the installer refused to start for a long reason ".repeat(6)
        const states = [
            { state: UpdateCpp.ReadyToInstall, releaseNotes: "Fixes\n".repeat(8) },
            { state: UpdateCpp.ReadyToInstall, countdown: 30 },
            { state: UpdateCpp.ReadyToInstall, countdown: 9 },
            { state: UpdateCpp.WaitingForCall, countdown: -1, installsAfterCall: true },
            { state: UpdateCpp.Error, canInstall: true, statusText: longText },
            { state: UpdateCpp.Deferred },
            { state: UpdateCpp.Idle, newCallsBlocked: true }
        ]
        for (const s of states) {
            for (const key in s)
                updater[key] = s[key]
            frames.waitForRendering(banner)
            compare(banner.implicitHeight, height, JSON.stringify(s))
            compare(Finder.find(banner, "updateBannerText").lineCount, 1, JSON.stringify(s))
            for (const name of shownButtons(banner)) {
                const button = Finder.find(banner, name)
                const at = button.mapToItem(banner, 0, 0)
                verify(at.y >= 0 && at.y + button.height <= banner.height, name)
                verify(at.x >= 0 && at.x + button.width <= banner.width, name)
            }
        }
    }

    // Notes show on the message's line, elided, markup literally.
    function test_bannerNotes() {
        const notes = "<b>One</b>\nTwo\nThree\nFour\nFive " + "and more fixes ".repeat(20)
        const updater = createTemporaryObject(updaterComponent, root, { state: UpdateCpp.ReadyToInstall, releaseNotes: notes })
        const banner = createTemporaryObject(bannerComponent, root, { updater: updater })
        const shown = Finder.find(banner, "updateBannerNotes")
        frames.waitForRendering(banner)
        verify(shown.visible)
        compare(shown.textFormat, Text.PlainText)
        verify(shown.text.startsWith("<b>One</b> Two Three"))
        compare(shown.lineCount, 1)
        verify(shown.truncated)
        compare(banner.Accessible.description, notes)
        updater.state = UpdateCpp.Error
        updater.canInstall = true
        verify(!shown.visible, "no notes on a failed install")
    }

    // Opening writes no channel; picking the other entry writes it once; the updater's own
    // change moves the combo without a write back.
    function test_cardChannel() {
        const updater = createTemporaryObject(updaterComponent, root, { channel: "beta" })
        updater.channelWrites = 0
        const card = createTemporaryObject(cardComponent, root, { updater: updater })
        const combo = Finder.find(card, "updateChannelCombo")
        compare(combo.currentIndex, 1)
        compare(combo.currentText, "Beta (testers)")
        compare(updater.channelWrites, 0)
        combo.currentIndex = 1
        compare(updater.channelWrites, 0, "the current entry again writes nothing")
        combo.currentIndex = 0
        compare(updater.channel, "stable")
        compare(updater.channelWrites, 1)
        updater.channel = "beta"
        compare(combo.currentIndex, 1)
        compare(updater.channelWrites, 2, "only the updater's own write")
        compare(updater.channel, "beta")
    }

    function test_cardStates_data() {
        return [
            { tag: "idle", s: { state: UpdateCpp.Idle }, check: true, status: "", install: false },
            { tag: "checking", s: { state: UpdateCpp.Checking, statusText: "Checking for updates\u2026" }, check: false, status: "#a0a0a0" },
            { tag: "downloading", s: { state: UpdateCpp.Downloading, statusText: "Downloading version 2.4.0\u2026" }, check: false, status: "#a0a0a0" },
            { tag: "installing", s: { state: UpdateCpp.Installing, statusText: "Installing" }, check: false, status: "#a0a0a0" },
            { tag: "disabled", s: { state: UpdateCpp.Disabled, statusText: "Automatic updates are turned off for this run." }, check: false, status: "#a0a0a0" },
            { tag: "error", s: { state: UpdateCpp.Error, statusText: "Could not check for updates: timeout", canInstall: true }, check: true,
              status: "#e53935", install: true },
            { tag: "ready, admin", s: { state: UpdateCpp.ReadyToInstall, statusText: "Version 2.4.0 is ready.", canInstall: true, needsAdmin: true },
              check: true, status: "#a0a0a0", install: true, installText: "Install (administrator)" }
        ]
    }
    function test_cardStates(data) {
        const updater = createTemporaryObject(updaterComponent, root, data.s)
        const card = createTemporaryObject(cardComponent, root, { updater: updater })
        compare(Finder.find(card, "updateCheckNow").enabled, data.check)
        const status = Finder.find(card, "updateStatusText")
        compare(status.visible, data.status !== "")
        if (data.status !== "")
            compare(Finder.hex(status.color), data.status)
        const install = Finder.find(card, "updateInstallNow")
        compare(install.visible, data.install === true)
        if (data.installText)
            compare(install.text, data.installText)
        compare(Finder.find(card, "updateCurrentVersion").text, "Installed version: 2.3.1")
    }

    // Last check and notes show only when known; notes show markup literally; the buttons call
    // the updater (the card's install is the immediate one).
    function test_cardLinesAndActions() {
        const updater = createTemporaryObject(updaterComponent, root, { state: UpdateCpp.ReadyToInstall, canInstall: true })
        const card = createTemporaryObject(cardComponent, root, { updater: updater })
        verify(!Finder.find(card, "updateLastCheck").visible)
        verify(!Finder.find(card, "updateReleaseNotes").visible)
        updater.lastCheck = "12/19/26 9:00 AM"
        updater.releaseNotes = "<i>faster</i>"
        verify(Finder.find(card, "updateLastCheck").visible)
        compare(Finder.find(card, "updateReleaseNotes").text, "What's new in 2.4.0: <i>faster</i>")
        compare(Finder.find(card, "updateReleaseNotes").textFormat, Text.PlainText)
        frames.waitForRendering(card)
        mouseClick(Finder.find(card, "updateCheckNow"))
        mouseClick(Finder.find(card, "updateInstallNow"))
        compare(updater.calls, ["checkNow", "restartNow"])
    }
}
