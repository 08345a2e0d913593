import QtQuick
import QtTest
import Tavrel

// Renders of the windows and the sign-in page to PNG files under the build folder, for a person
// to look at: the main window's splash (no core runs in the test runner), the sign-in page and
// its About dialog, a stack of toasts and a confirmation popup over a window. Under Xvfb, so
// that the graphical effects draw.
TestCase {
    id: root
    name: "PageRenders"
    when: windowShown
    visible: true
    width: 1100
    height: 760

    Component {
        id: mainWindowComponent
        MainWindow {
            width: 1100
            height: 760
            visible: true
        }
    }
    Component {
        id: windowComponent
        AbstractWindow {
            width: 900
            height: 640
            visible: true
            color: DefaultStyle.grey_1000
        }
    }
    Component {
        id: loginPageComponent
        LoginPage {
            width: root.width
            height: root.height
        }
    }

    function initTestCase() {
        DefaultStyle.dp = 0.98
    }
    // The whole window, popups included: the root item under the content and the overlay.
    function saveWindow(window, name) {
        frames.waitForRendering(window.contentItem)
        const rootItem = window.contentItem.parent
        grabImage(rootItem).save(renderDir + "/" + name + ".png")
    }
    function save(item, name) {
        const path = renderDir + "/" + name + ".png"
        let done = false
        frames.waitForRendering(item)
        item.grabToImage(result => { done = result.saveToFile(path) })
        tryVerify(() => done, 10000, "render " + name)
    }

    function test_splash() {
        const window = createTemporaryObject(mainWindowComponent, root)
        verify(window)
        tryCompare(window, "visible", true)
        // No core runs here: the splash shows and no page exists.
        compare(window.currentPageName(), "")
        const splash = findVisual(window.contentItem, "splash")
        verify(splash && splash.visible)
        compare(findVisual(splash, "splashName").text, "RururarEzov")
        tryCompare(findVisual(splash, "splashLogo"), "isImageReady", true)
        wait(200)
        saveWindow(window, "MainWindow_splash")
    }

    // The visual item of that object name under the item.
    function findVisual(item, name) {
        if (!item)
            return null
        const children = item.children ?? []
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (child.objectName === name)
                return child
            const found = findVisual(child, name)
            if (found)
                return found
        }
        return null
    }

    function test_signInAndAbout() {
        const page = createTemporaryObject(loginPageComponent, root)
        verify(page)
        // The dialog is made on the first click of its button, and serves every later one.
        compare(page.aboutDialog, null)
        save(root.Window.window.contentItem, "LoginPage_standalone")
        const aboutButton = findVisual(page, "aboutButton")
        verify(aboutButton)
        mouseClick(aboutButton)
        verify(page.aboutDialog)
        compare(page.aboutDialog.title, "About RururarEzov")
        tryCompare(page.aboutDialog, "opened", true)
        // The version the program was built as, in any host.
        const version = findVisual(page.aboutDialog.contentItem, "aboutVersion")
        verify(version)
        verify(/^\d+\.\d+/.test(version.text), "version: " + version.text)
        wait(200)
        save(root.Window.window.contentItem, "LoginPage_about")
        keyClick(Qt.Key_Escape)
        tryCompare(page.aboutDialog, "opened", false)
        const dialog = page.aboutDialog
        mouseClick(aboutButton)
        compare(page.aboutDialog, dialog)
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "opened", false)
    }

    function test_popups() {
        const window = createTemporaryObject(windowComponent, root)
        verify(window)
        tryCompare(window, "visible", true)
        window.showInformationPopup("Saved", "Changes have been saved")
        window.showInformationPopup("Error", "Couldn't place the call: Not connected", false)
        window.showInformationPopup("Call forwarded", "Your correspondent has been transferred to the selected contact")
        tryCompare(window.popupLayout.popupList[2], "opened", true)
        wait(300)
        saveWindow(window, "AbstractWindow_toasts")
        window.showConfirmationLambdaPopup("Quit RururarEzov?", "Calls in progress will end.", "", () => {})
        wait(300)
        saveWindow(window, "AbstractWindow_confirmation")
        window.showLoadingPopup("Transferring call...", true, () => {})
        wait(300)
        saveWindow(window, "AbstractWindow_loading")
        window.closeLoadingPopup()
    }
}
