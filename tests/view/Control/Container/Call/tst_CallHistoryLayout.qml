import QtQuick
import QtTest
import SettingsCpp
import Tavrel
import "../../../StandIn"
import "../../Finder.js" as Finder

// The details header of one history entry over stand-ins of the entry and the contact: the
// title, number and presence lines with privacy mode, which actions a person and a meeting get
// with the features switched, and where each action goes: a call to the owner's guard with its
// options, or to the window's contact services when no address is given. The real page is
// driven in tst_CallsTabHistory.
TestCase {
    id: root

    name: "CallHistoryLayout"
    when: windowShown
    visible: true
    width: 500
    height: 700

    // The window services the header asks for a contact or a conversation, recorded.
    QtObject {
        id: mainWindow

        property var asked: []

        function startCallWithContact(contact, video, parentItem) {
            asked = asked.concat([{ what: "call", contact: contact, video: video, parentItem: parentItem }])
        }
        function sendMessageToContact(contact, parentItem) {
            asked = asked.concat([{ what: "message", contact: contact }])
        }
        function displayChatPage(address) {
            asked = asked.concat([{ what: "chat", address: address }])
        }
    }
    Component {
        id: entryComponent

        HistoryEntryStandIn {}
    }
    Component {
        id: layoutComponent

        CallHistoryLayout {
            width: 460
        }
    }
    Component {
        id: spyComponent

        SignalSpy {}
    }
    readonly property var dana: ({ core: { fullName: "Dana Doe", defaultAddress: "sip:+15557654321@example.org",
                                           presenceStatus: "Online", presenceColor: "#4caf50" } })
    readonly property var meeting: ({ subject: "Room 2024" })

    function init(): void {
        mainWindow.asked = []
    }
    function cleanup(): void {
        SettingsCpp.privacyMode = false
        SettingsCpp.disableMeetingsFeature = false
        SettingsCpp.videoEnabled = true
    }
    function make(entry: var, props: var): var {
        const core = createTemporaryObject(entryComponent, root, entry)
        const layout = createTemporaryObject(layoutComponent, root, Object.assign({ callHistoryGui: { core: core } }, props || {}))
        verify(layout)
        return layout
    }
    function shown(layout: var, name: string): bool {
        const item = Finder.find(layout, name)
        verify(item, name)
        return item.visible
    }

    // The title is the contact's name, else the entry's; the number line comes only with a
    // name above it; presence only with a contact. Privacy mode masks the digits of both,
    // except a meeting's title when no contact is set; the presence line is never masked.
    function test_texts_data() {
        return [
            { tag: "number, no contact", entry: { displayName: "5551234567" }, title: "5551234567", number: null, presence: false },
            { tag: "contact", entry: { displayName: "5557654321", remoteNumber: "+15557654321" }, contact: true,
              title: "Dana Doe", number: "+15557654321", presence: true },
            { tag: "contact, privacy", entry: { displayName: "5557654321", remoteNumber: "+15557654321" }, contact: true,
              privacy: true, title: "Dana Doe", masked: "number", presence: true },
            { tag: "number, privacy", entry: { displayName: "5551234567" }, privacy: true, masked: "title", number: null,
              presence: false },
            // A meeting's name comes from outside like any party's: its digits are masked too.
            { tag: "meeting, privacy", entry: { displayName: "Room 2024", remoteNumber: "2024" }, meeting: true, privacy: true,
              title: "Room *024", number: null, presence: false }
        ]
    }
    function test_texts(data) {
        SettingsCpp.privacyMode = !!data.privacy
        const layout = make(data.entry, { contact: data.contact ? dana : null, specificAddress: "sip:5551234567@example.org",
                                          conferenceInfo: data.meeting ? meeting : null })
        const title = Finder.find(layout, "callDetailTitle")
        const number = Finder.find(layout, "callDetailNumber")
        if (data.masked === "title") {
            verify(!title.text.includes("5551234") && title.text.replace(/[^0-9]/g, "").length <= 3, title.text)
        } else {
            compare(title.text, data.title)
        }
        if (data.masked === "number") {
            verify(number.visible)
            verify(!number.text.includes("5557654") && number.text.endsWith("321"), number.text)
        } else {
            compare(number.visible, data.number !== null)
            if (data.number !== null)
                compare(number.text, data.number)
        }
        compare(number.font.family, DefaultStyle.monoFont)
        // Privacy mode switched live keeps the number line centred under the title.
        SettingsCpp.privacyMode = !SettingsCpp.privacyMode
        frames.waitForRendering(layout)
        if (number.visible)
            compare(number.width, number.parent.width)
        const presence = Finder.find(layout, "callDetailPresence")
        compare(presence.visible, data.presence)
        if (data.presence) {
            compare(presence.text, "Online")
            compare(Finder.hex(presence.color), Finder.hex("#4caf50"))
        }
    }

    // Which actions show: a person's Call and Video call (video on; no Message, whose
    // conversation has no place outside a call's window); a
    // meeting's Join and Conversation when it has a chat, else the one "Join meeting" button;
    // nothing for a meeting while meetings are off.
    function test_actions_data() {
        return [
            { tag: "person", entry: {}, shows: ["callDetailCallButton", "callDetailVideoButton"] },
            { tag: "person, video off", entry: {}, videoOff: true, shows: ["callDetailCallButton"] },
            { tag: "meeting with chat", entry: { hasChat: true }, meeting: true,
              shows: ["callDetailMeetingJoinButton", "callDetailConversationButton"] },
            { tag: "meeting without chat", entry: {}, meeting: true, shows: ["callDetailJoinMeetingButton"] },
            { tag: "meeting, meetings off", entry: { hasChat: true }, meeting: true, meetingsOff: true, shows: [] },
            { tag: "marked conference without a meeting", entry: { isConference: true }, meeting: false,
              shows: ["callDetailCallButton", "callDetailVideoButton"] }
        ]
    }
    // The chat switch is not among them: the settings object changes it only from its model.
    function test_actions(data) {
        SettingsCpp.videoEnabled = !data.videoOff
        SettingsCpp.disableMeetingsFeature = !!data.meetingsOff
        const layout = make(data.entry, { specificAddress: "sip:5551234567@example.org", conferenceInfo: data.meeting ? meeting : null })
        const all = ["callDetailCallButton", "callDetailVideoButton", "callDetailJoinMeetingButton",
                     "callDetailMeetingJoinButton", "callDetailConversationButton"]
        compare(all.filter(name => shown(layout, name)), data.shows)
        compare(Finder.find(layout, "callDetailMessageButton"), null, "no Message that leads nowhere")
    }

    // Call and Video call hand the stored address to the guard, with video asked for only by
    // Video call; a confirmation the guard holds back dials nothing until it runs the call.
    function test_callsGoToTheGuard() {
        const asked = []
        const layout = make({}, { specificAddress: "\"Bob\" <sip:5551234567@example.org>",
                                  dialGuard: (address, options) => { asked.push({ address: address, options: options }); return true } })
        mouseClick(Finder.find(layout, "callDetailCallButton"))
        mouseClick(Finder.find(layout, "callDetailVideoButton"))
        compare(asked.length, 2)
        compare(asked[0].address, "\"Bob\" <sip:5551234567@example.org>")
        compare(JSON.stringify(asked[0].options), "{}")
        compare(asked[1].address, "\"Bob\" <sip:5551234567@example.org>")
        compare(JSON.stringify(asked[1].options), JSON.stringify({ localVideoEnabled: true }))
        compare(mainWindow.asked.length, 0, "an address is dialled, never the contact")
        layout.dialGuard = null
        mouseClick(Finder.find(layout, "callDetailCallButton"))
        compare(asked.length, 2, "without a guard nothing is dialled")
    }

    // Without an address the actions go through the contact; without either they do nothing.
    function test_contactActions_data() {
        return [
            { tag: "call", button: "callDetailCallButton", contact: true, asked: [{ what: "call", video: false }] },
            { tag: "video call", button: "callDetailVideoButton", contact: true, asked: [{ what: "call", video: true }] },
            { tag: "call, no contact", button: "callDetailCallButton", contact: false, asked: [] },
        ]
    }
    function test_contactActions(data) {
        const guarded = []
        const layout = make({ displayName: "Dana Doe" }, { contact: data.contact ? dana : null,
                                                           dialGuard: (address, options) => { guarded.push(address); return true } })
        mouseClick(Finder.find(layout, data.button))
        compare(guarded.length, 0)
        compare(mainWindow.asked.map(a => a.what), data.asked.map(a => a.what))
        if (data.asked.length > 0) {
            compare(mainWindow.asked[0].contact, dana)
            if (data.asked[0].video !== undefined) {
                compare(mainWindow.asked[0].video, data.asked[0].video)
                compare(mainWindow.asked[0].parentItem, layout, "the address chooser opens over the header")
            }
        }
    }

    // A meeting's Conversation asks its owner on the press, before the release.
    function test_meetingConversation() {
        const layout = make({ hasChat: true }, { conferenceInfo: meeting })
        const asked = createTemporaryObject(spyComponent, root, { target: layout, signalName: "conferenceChatDisplayRequested" })
        const button = Finder.find(layout, "callDetailConversationButton")
        mousePress(button)
        compare(asked.count, 1)
        mouseRelease(button)
        compare(asked.count, 1)
    }

    function render(item: var, name: string): void {
        let done = false
        frames.waitForRendering(item)
        item.grabToImage(result => { done = result.saveToFile(renderDir + "/" + name + ".png") })
        tryVerify(() => done, 30000, "render " + name)
    }

    // A person with a contact, the same in privacy mode, and a meeting with its chat, on the
    // page's background, for review.
    function test_render() {
        const backdrop = createTemporaryObject(backdropComponent, root)
        const person = make({ displayName: "5557654321", remoteNumber: "+15557654321" },
                            { contact: dana, specificAddress: "sip:+15557654321@example.org" })
        person.parent = backdrop
        render(backdrop, "CallHistoryLayout_person")
        SettingsCpp.privacyMode = true
        render(backdrop, "CallHistoryLayout_person_privacy")
        SettingsCpp.privacyMode = false
        person.destroy()
        const conference = make({ hasChat: true, displayName: "Room 2024" }, { conferenceInfo: meeting })
        conference.parent = backdrop
        render(backdrop, "CallHistoryLayout_meeting")
    }
    Component {
        id: backdropComponent

        Rectangle {
            width: 460
            height: 420
            color: DefaultStyle.surfaceCanvas
        }
    }
}
