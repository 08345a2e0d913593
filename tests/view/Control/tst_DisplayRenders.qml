import QtQuick
import QtTest
import SettingsCpp
import Tavrel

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
        waitForRendering(item)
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
}
