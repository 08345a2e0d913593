import QtQuick
import QtTest
import Tavrel
import "../../../StandIn"
import "../../../Control/Finder.js" as Finder

// The real calls page on the test window, with a meeting's history entry selected from a
// stand-in: the meeting's Conversation opens the conversation view above the details with that
// entry, back returns to the same details, and a return to the dialer or any other update of
// the right panel replaces the whole stack, the conversation included. No chat room exists, so
// the view has no chat. Dials and the history's own selection are driven in tst_CallsTabDialing
// and tst_CallsTabHistory.
TestCase {
    id: root

    name: "CallPage"
    when: windowShown
    visible: true
    width: 1100
    height: 760

    Component {
        id: hostComponent

        // The page on the window's canvas, as the main layout shows it.
        Rectangle {
            readonly property alias page: page

            width: root.width
            height: root.height
            color: DefaultStyle.surfaceCanvas

            CallPage {
                id: page

                anchors.fill: parent
            }
        }
    }
    Component {
        id: coreComponent

        HistoryEntryStandIn {
            remoteAddress: "sip:conf-2024@example.org"
            displayName: "Room 2024"
            hasChat: true
            conferenceInfo: ({ subject: "Room 2024" })
        }
    }
    // A history entry's Gui handle: the object the page selects and hands to the conversation.
    Component {
        id: entryComponent

        QtObject {
            property var core: null
        }
    }

    function stack(host: var): var {
        return host.page.rightPanelStackView
    }
    function topName(host: var): string {
        const item = stack(host).currentItem
        return item ? item.objectName : ""
    }
    // A page that shows the details of a meeting entry, and that entry.
    function openMeetingDetails(): var {
        const host = createTemporaryObject(hostComponent, root)
        verify(host)
        const core = createTemporaryObject(coreComponent, root)
        const entry = createTemporaryObject(entryComponent, root, { core: core })
        host.page.selectedRowHistoryGui = entry
        host.page.userSelectedHistoryRow = true
        tryVerify(() => host.page.detailsShown(), 5000, "the details show")
        return { host: host, entry: entry, details: stack(host).currentItem }
    }
    function openConversation(opened: var): var {
        const button = Finder.find(opened.details, "callDetailConversationButton")
        verify(button, "Conversation button")
        tryVerify(() => button.visible && button.width > 0)
        // The action reacts to the press, as the other icon actions of the header do.
        mousePress(button, button.width / 2, button.height / 2)
        mouseRelease(button, button.width / 2, button.height / 2)
        tryVerify(() => topName(opened.host) === "historyChatView", 5000, "the conversation shows")
        tryVerify(() => !stack(opened.host).busy)
        return stack(opened.host).currentItem
    }
    function render(item: var, name: string): void {
        let done = false
        frames.waitForRendering(item)
        item.grabToImage(result => { done = result.saveToFile(renderDir + "/" + name + ".png") })
        tryVerify(() => done, 30000, "render " + name)
    }

    // The meeting's Conversation pushes the view above the details with the selected entry and
    // no chat (none exists); a second request while it is on top stacks nothing; the view's
    // back button returns to the very details item it covered, still showing that entry.
    function test_conversationOpensAndGoesBack(): void {
        const opened = openMeetingDetails()
        const view = openConversation(opened)
        compare(view.callHistory, opened.entry)
        compare(view.chat, null)
        // Without a conversation the header has no title and the side panel stays closed.
        compare(Finder.find(view, "chatHeaderTitle").text, "")
        verify(!Finder.find(view, "detailsPanel").visible)
        compare(stack(opened.host).depth, 2)
        compare(stack(opened.host).get(0), opened.details)
        // The details' header asks again (a double press) while the conversation covers it.
        Finder.find(opened.details, "callDetailsHeader").conferenceChatDisplayRequested()
        opened.host.page.showHistoryChat(opened.entry)
        compare(stack(opened.host).depth, 2)
        // Neither Escape nor a dial character closes the conversation: they act on the details only.
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_7)
        compare(topName(opened.host), "historyChatView")
        render(opened.host, "CallPage_conversation")

        const back = Finder.find(view, "chatBackButton")
        verify(back && back.visible)
        verify(back.activeFocus, "the back button takes the focus when the view shows")
        mouseClick(back)
        tryVerify(() => topName(opened.host) === "callHistoryDetail")
        tryVerify(() => !stack(opened.host).busy)
        compare(stack(opened.host).currentItem, opened.details)
        compare(stack(opened.host).depth, 1)
        compare(opened.details.entry, opened.entry)
        verify(opened.host.page.detailsShown())
    }

    // Whatever moves the right panel while the conversation is on top replaces the whole stack:
    // the dialer after a return to it or a cleared selection, fresh details for an update that
    // keeps the selection. Nothing of the conversation or the old details is left under it.
    function test_updateReplacesWholeStack_data() {
        return [
            { tag: "resetToDialer", act: page => page.resetToDialer(), top: "alwaysReadyDialer" },
            { tag: "goToNewCall", act: page => page.goToNewCall(), top: "alwaysReadyDialer" },
            { tag: "selection cleared", act: page => { page.selectedRowHistoryGui = null }, top: "alwaysReadyDialer" },
            { tag: "page hidden", act: page => { page.visible = false }, top: "alwaysReadyDialer" },
            { tag: "update keeping the selection", act: page => page.updateRightPanel(), top: "callHistoryDetail" }
        ]
    }
    function test_updateReplacesWholeStack(data): void {
        const opened = openMeetingDetails()
        openConversation(opened)
        data.act(opened.host.page)
        tryVerify(() => topName(opened.host) === data.top, 5000, "the right panel after the update")
        compare(stack(opened.host).depth, 1)
        verify(stack(opened.host).currentItem !== opened.details, "a new item, not the covered details")
        compare(opened.host.page.detailsShown(), data.top === "callHistoryDetail")
    }

    // The dialer ends the window's hover search where the pointer rests on it: its own keys
    // still light under the pointer, and the split handle beside it lights under the pointer
    // and goes out once the pointer moves back onto the dialer.
    function test_hoverOverTheDialer(): void {
        const host = createTemporaryObject(hostComponent, root)
        verify(host)
        tryVerify(() => topName(host) === "alwaysReadyDialer", 5000, "the dialer shows")
        const dialer = stack(host).currentItem
        const key = Finder.find(dialer, "numericPadKey5")
        const handle = Finder.find(host.page, "splitHandle")
        verify(key && handle)
        frames.waitForRendering(host)
        const fill = () => Finder.find(key.background, "fill")
        tryVerify(() => fill() !== null)
        // Copies: a colour read from a property follows the property.
        const rest = Finder.hex(fill().color)
        const handleRest = Finder.hex(handle.color)

        mouseMove(key, key.width / 2, key.height / 2)
        tryVerify(() => Finder.hex(fill().color) !== rest, 5000, "the key under the pointer lights")
        const field = Finder.find(dialer, "dialerNumberInput")
        mouseMove(field, field.width / 2, field.height / 2)
        tryVerify(() => Finder.hex(fill().color) === rest, 5000, "the key goes out")

        mouseMove(handle, 0, handle.height / 2)
        tryVerify(() => Qt.colorEqual(handle.color, DefaultStyle.accent), 5000, "the handle under the pointer lights")
        mouseMove(field, field.width / 2, field.height / 2)
        tryVerify(() => Finder.hex(handle.color) === handleRest, 5000, "the handle goes out over the dialer")
    }
}
