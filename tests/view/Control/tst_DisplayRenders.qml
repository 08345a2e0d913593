import QtQuick
import QtQuick as Quick
import QtTest
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Renders the display components, popups, dialogs and notification windows to PNG files under
// the build folder, for a person to look at: among them an incoming-call window and a stack of
// toasts. Under Xvfb, so that the shader and graphical effects draw.
TestCase {
    id: root
    name: "DisplayRenders"
    when: windowShown
    visible: true
    width: 640
    height: 520

    Rectangle {
        id: stage
        anchors.fill: parent
        color: DefaultStyle.surfaceCanvas
    }

    Component { id: text; Text { x: 20; y: 20; identityText: "Alice +33 6 12 34 56 78"; privacySensitive: true; font.pixelSize: 18 } }
    Component { id: temporary; TemporaryText { x: 20; y: 20; Component.onCompleted: setText("Please enter a password") } }
    Component { id: effectImage; EffectImage { x: 20; y: 20; width: 48; height: 48; imageSource: AppIcons.smiley; colorizationColor: DefaultStyle.success_500_main; shadowEnabled: true } }
    Component { id: busy; BusyIndicator { x: 20; y: 20 } }
    Component { id: pane; RoundedPane { x: 20; y: 20; width: 220; height: 100; contentItem: Text { text: "Pane content"; color: DefaultStyle.textIvory } } }
    Component { id: gradientRect; GradientRectangle { x: 20; y: 20; width: 220; height: 60; radius: 15; borderWidth: 2 } }
    Component { id: bar; Item { x: 20; y: 20; width: 220; height: 20; HorizontalBar { width: 220 } } }
    Component { id: badge; UnreadNotification { x: 20; y: 20; unread: 150 } }
    Component { id: progress; ProgressBar { x: 20; y: 20; width: 240; height: 24; value: 0.62 } }
    Component { id: ring; RoundProgressBar { x: 20; y: 20; value: 42 } }
    Component { id: media; MediaProgressBar { x: 20; y: 20; width: 320; height: 48; progressDuration: 65000; progressPosition: 21000 } }
    Component { id: recording; MediaProgressBar { x: 20; y: 20; width: 320; height: 48; recording: true; progressDuration: 4000 } }
    Component { id: dialog; Dialog { width: 420; title: "Delete history"; text: "Every entry of the call history goes."; details: "This cannot be undone." } }
    Component { id: loading; LoadingPopup { text: "Uploading traces..."; cancelButtonVisible: true } }
    Component {
        id: zrtp
        ZrtpAuthenticationDialog {
            call: QtObject {
                property QtObject core: QtObject {
                    property string localToken: "4f"
                    property var remoteTokens: ["a1", "b2", "c3", "d4"]
                    property bool tokenVerified: false
                    property bool isMismatch: false
                }
            }
        }
    }
    Component {
        id: toast
        InformationPopup {}
    }
    // A dialog that shows a link in its own content, through the module's rich-text path.
    Component {
        id: linkDialog
        Dialog {
            width: 420
            title: "Update ready"
            text: "Version 2.0 is downloaded and installs at the next start."
            content: Text {
                objectName: "dialogLink"
                textFormat: Quick.Text.RichText
                text: Utils.richTextWithLinkColor("<a href=\"https://example.org/notes\">What is new</a>", DefaultStyle.linkColor)
                color: DefaultStyle.textIvory
                font.pixelSize: 16
            }
        }
    }
    // A handful of icons as the controls draw them: the shape in one colour.
    Component {
        id: iconStrip
        Row {
            x: 20
            y: 20
            spacing: 12
            Repeater {
                model: [AppIcons.phone, AppIcons.endCall, AppIcons.microphoneSlash, AppIcons.adressBookSelected,
                        AppIcons.voicemail, AppIcons.settings, AppIcons.chatTeardropText, AppIcons.presenceOnline,
                        AppIcons.busyIndicator, AppIcons.smileySad]
                EffectImage {
                    required property string modelData
                    width: 32
                    height: 32
                    imageSource: modelData
                    colorizationColor: DefaultStyle.textIvory
                }
            }
        }
    }
    Component {
        id: incomingCall
        NotificationReceivedCall {}
    }
    Component {
        id: message
        NotificationReceivedMessage {}
    }

    function initTestCase() {
        DefaultStyle.dp = 0.98
    }

    function save(item, name) {
        const path = renderDir + "/" + name + ".png"
        let done = false
        frames.waitForRendering(item)
        item.grabToImage(result => { done = result.saveToFile(path) })
        tryVerify(() => done, 5000, "render " + name)
    }

    function test_items_data() {
        return [
            { tag: "Text_privacy", component: text, privacy: true },
            { tag: "TemporaryText", component: temporary },
            { tag: "EffectImage", component: effectImage },
            { tag: "BusyIndicator", component: busy },
            { tag: "RoundedPane", component: pane },
            { tag: "GradientRectangle", component: gradientRect },
            { tag: "HorizontalBar", component: bar },
            { tag: "UnreadNotification", component: badge },
            { tag: "ProgressBar", component: progress },
            { tag: "RoundProgressBar", component: ring },
            { tag: "MediaProgressBar", component: media },
            { tag: "MediaProgressBar_recording", component: recording }
        ]
    }
    function test_items(data) {
        SettingsCpp.privacyMode = data.privacy === true
        const made = createTemporaryObject(data.component, stage)
        verify(made)
        if (made.isImageReady !== undefined)
            tryCompare(made, "isImageReady", true)
        save(stage, data.tag)
        SettingsCpp.privacyMode = false
    }

    function test_popups_data() {
        return [
            { tag: "Dialog_titled", component: dialog },
            { tag: "LoadingPopup_cancel", component: loading },
            { tag: "ZrtpAuthenticationDialog", component: zrtp }
        ]
    }
    function test_popups(data) {
        const made = createTemporaryObject(data.component, stage)
        made.open()
        tryCompare(made, "opened", true)
        // Popups are drawn in the window's overlay, not under the stage.
        save(root.Window.window.contentItem, data.tag)
        made.close()
        tryCompare(made, "opened", false)
    }

    // Three toasts stacked upwards from the bottom right, oldest lowest.
    function test_toastStack() {
        const titles = [["Contact saved", "", true], ["Upload failed", "The server refused the file. <a href=\"https://example.org/help\">Help</a>", false],
                        ["Call transferred", "To Bob", true]]
        let y = stage.height
        for (let i = 0; i < titles.length; ++i) {
            const made = createTemporaryObject(toast, stage, { title: titles[i][0], description: titles[i][1], isSuccess: titles[i][2], index: i })
            made.open()
            tryCompare(made, "opened", true)
            y -= made.height + 12
            made.y = y
        }
        save(root.Window.window.contentItem, "InformationPopup_stack")
    }

    function test_notificationWindows_data() {
        return [
            { tag: "NotificationReceivedCall", component: incomingCall,
              data: { displayName: "Alice Martin", remoteNumber: "+33 6 12 34 56 78", isConferenceSubject: false } },
            { tag: "NotificationReceivedMessage_group", component: message,
              data: { chatRoomName: "Support team", isGroupChat: true, remoteAddress: "Bob", avatarUri: "Support team",
                      message: "The customer called back about the order and asks for a refund of the second item." } }
        ]
    }
    function test_notificationWindows(data) {
        const window = createTemporaryObject(data.component, root)
        window.notificationData = data.data
        window.visible = true
        tryVerify(() => window.height > 0, 5000)
        save(window.contentItem, data.tag)
        window.visible = false
    }

    function test_iconStrip() {
        const made = createTemporaryObject(iconStrip, stage)
        verify(made)
        tryVerify(() => {
            for (let i = 0; i < made.children.length; ++i) {
                if (made.children[i].isImageReady === false)
                    return false
            }
            return true
        }, 5000)
        save(stage, "AppIcons_strip")
    }

    // Links in a toast's text and in a dialog are drawn in the style's link colour, not in the
    // plain blue that Qt gives rich text by default.
    // Popups draw in the window's overlay: the item's area is read from a picture of the window.
    function linkPixels(item): var {
        const window = root.Window.window.contentItem
        const image = grabImage(window)
        const area = item.mapToItem(window, 0, 0, item.width, item.height)
        const link = DefaultStyle.linkColor
        let styled = 0
        let blue = 0
        for (let x = Math.max(0, Math.floor(area.x)); x < Math.min(image.width, area.x + area.width); ++x) {
            for (let y = Math.max(0, Math.floor(area.y)); y < Math.min(image.height, area.y + area.height); ++y) {
                const r = image.red(x, y), g = image.green(x, y), b = image.blue(x, y)
                if (Math.abs(r - link.r * 255) < 16 && Math.abs(g - link.g * 255) < 16 && Math.abs(b - link.b * 255) < 16)
                    ++styled
                if (b > 200 && r < 40 && g < 40)
                    ++blue
            }
        }
        return { styled: styled, blue: blue }
    }
    function test_linkColour_data() {
        return [{ tag: "toast" }, { tag: "dialog" }]
    }
    function test_linkColour(data) {
        const made = data.tag === "toast"
            ? createTemporaryObject(toast, stage, { title: "Upload failed", isSuccess: false,
                                                    description: "The server refused the file. <a href=\"https://example.org/help\">Help</a>" })
            : createTemporaryObject(linkDialog, stage)
        made.open()
        tryCompare(made, "opened", true)
        save(root.Window.window.contentItem, data.tag === "toast" ? "InformationPopup_link" : "Dialog_link")
        const text = findChild(made.contentItem, data.tag === "toast" ? "toastDescription" : "dialogLink")
        verify(text)
        const pixels = linkPixels(text)
        verify(pixels.styled > 10, "the link is drawn in the link colour")
        compare(pixels.blue, 0, "no pixel in Qt's default link blue")
        made.close()
    }
}
