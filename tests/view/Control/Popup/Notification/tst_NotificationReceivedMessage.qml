import QtQuick
import QtTest
import SettingsCpp
import Tavrel

// The message window with simulated conversation objects: masking of one-to-one and group
// conversations, the sender line, and closing on the conversation's opening.
TestCase {
    id: root
    name: "NotificationReceivedMessage"
    when: windowShown

    Component {
        id: chatComponent
        QtObject {
            property QtObject core: QtObject {
                signal messageOpen()
            }
        }
    }
    Component {
        id: windowComponent
        NotificationReceivedMessage {}
    }

    function init() {
        SettingsCpp.privacyMode = false
    }
    function cleanup() {
        SettingsCpp.privacyMode = false
    }
    function make(data) {
        const window = createTemporaryObject(windowComponent, root)
        window.notificationData = data
        window.visible = true
        return window
    }
    // The card is a popup: its items appear once the shown window has opened it.
    function find(window, name) {
        tryVerify(() => findChild(window.contentItem, name) !== null, 5000, name)
        return findChild(window.contentItem, name)
    }

    // A one-to-one conversation's name is masked in privacy mode, a group's subject never; the
    // sender line exists for groups only and is masked; the message is never masked.
    function test_masking_data() {
        return [
            { tag: "one-to-one, privacy off", privacy: false, group: false, name: "+33 6 12 34 56 78",
              shownName: "+33 6 12 34 56 78", sender: false },
            { tag: "one-to-one, privacy on", privacy: true, group: false, name: "+33 6 12 34 56 78",
              shownName: "+** * ** ** *6 78", sender: false },
            { tag: "group, privacy on", privacy: true, group: true, name: "Team 2024 room",
              shownName: "Team 2024 room", sender: true, address: "0612345678", shownSender: "*******678" },
            { tag: "group, privacy off", privacy: false, group: true, name: "Team 2024 room",
              shownName: "Team 2024 room", sender: true, address: "0612345678", shownSender: "0612345678" }
        ]
    }
    function test_masking(data) {
        SettingsCpp.privacyMode = data.privacy
        const window = make({ chatRoomName: data.name, isGroupChat: data.group, remoteAddress: data.address || "",
                              message: "Call me at 0612345678" })
        compare(find(window, "messageRoomName").text, data.shownName)
        compare(find(window, "messageSender").visible, data.sender)
        if (data.sender)
            compare(find(window, "messageSender").text, data.shownSender)
        compare(find(window, "messageText").text, "Call me at 0612345678")
    }

    // Privacy mode switched while the window shows re-masks at once.
    function test_maskingLive() {
        const window = make({ chatRoomName: "0612345678", isGroupChat: false })
        compare(find(window, "messageRoomName").text, "0612345678")
        SettingsCpp.privacyMode = true
        compare(find(window, "messageRoomName").text, "*******678")
    }

    // At most two lines of message, one of room name.
    function test_lineLimits() {
        const window = make({ chatRoomName: "A very long conversation name that never fits in one line of the window at all",
                              message: "one\ntwo\nthree\nfour" })
        compare(find(window, "messageText").maximumLineCount, 2)
        verify(find(window, "messageText").truncated)
        compare(find(window, "messageRoomName").maximumLineCount, 1)
    }

    // Opening the conversation closes every window of it; another conversation's stays; the
    // close button closes on the press without opening anything.
    function test_closing() {
        const chat = createTemporaryObject(chatComponent, root)
        const other = createTemporaryObject(chatComponent, root)
        const first = make({ chat: chat, chatRoomName: "Alice" })
        const second = make({ chat: chat, chatRoomName: "Alice" })
        const third = make({ chat: other, chatRoomName: "Bob" })
        chat.core.messageOpen()
        tryCompare(first, "visible", false)
        tryCompare(second, "visible", false)
        verify(third.visible)

        let opened = 0
        other.core.messageOpen.connect(() => opened += 1)
        mousePress(find(third, "messageCloseButton"))
        tryCompare(third, "visible", false)
        compare(opened, 0)
    }

    // A click on the card opens the conversation, which closes its windows on every screen.
    function test_clickOpensConversation() {
        const chat = createTemporaryObject(chatComponent, root)
        const first = make({ chat: chat, chatRoomName: "Alice", message: "hi" })
        const second = make({ chat: chat, chatRoomName: "Alice", message: "hi" })
        let opened = 0
        chat.core.messageOpen.connect(() => opened += 1)
        mouseClick(find(first, "messageClickArea"))
        compare(opened, 1)
        tryCompare(first, "visible", false)
        tryCompare(second, "visible", false)
    }

    // Missing keys give empty texts and the window still shows; a click without a conversation
    // only closes.
    function test_missingKeys() {
        const window = make({})
        compare(find(window, "messageRoomName").text, "")
        compare(find(window, "messageText").text, "")
        verify(window.visible)
        mouseClick(find(window, "messageClickArea"))
        tryCompare(window, "visible", false)
    }
}
