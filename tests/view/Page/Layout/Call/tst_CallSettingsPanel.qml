import QtQuick
import QtTest
import Tavrel
import "../../../Control/Finder.js" as Finder

// The call window's side-panel frame: what it is named by, what its header buttons do, how it
// scrolls and sizes a page, and what its custom header row holds.
TestCase {
    id: root

    name: "CallSettingsPanel"
    when: windowShown
    visible: true
    width: 500
    height: 700

    Component {
        id: panelComponent

        CallSettingsPanel {
            width: 393
            height: 600
        }
    }
    Component {
        id: pageComponent

        Rectangle {
            objectName: "page"
            property real wanted: 100
            implicitHeight: wanted
            width: parent ? parent.width : 0
            height: wanted
            color: "#224466"
        }
    }
    Component {
        id: headerButton

        Rectangle {
            width: 20
            height: 20
        }
    }

    function make(props: var): var {
        const panel = createTemporaryObject(panelComponent, root, props || {})
        verify(panel)
        return panel
    }

    // Which name the panel, its heading and its close button carry, title by title.
    function test_names_data() {
        return [
            { tag: "title", title: "New call", fallback: "Chat", panel: "New call", heading: true },
            { tag: "fallback only", title: "", fallback: "Conversation with Bob", panel: "Conversation with Bob", heading: true },
            { tag: "neither", title: "", fallback: "", panel: "", heading: false }
        ]
    }
    function test_names(data) {
        const panel = make({ headerTitleText: data.title, fallbackAccessibleTitleText: data.fallback })
        compare(panel.Accessible.name, data.panel)
        const title = Finder.find(panel.header, "sidePanelTitle")
        compare(title.text, data.title, "the fallback names the panel without being shown")
        compare(title.Accessible.ignored, !data.heading)
        compare(Finder.find(panel.header, "sidePanelCloseButton").Accessible.name, "Close %1 panel".arg(data.panel))
    }

    // The close button hides the frame and keeps its page; back mode's buttons only signal.
    function test_buttons() {
        const panel = make({ headerTitleText: "Participants", headerValidateButtonText: "Add" })
        panel.contentLoader.sourceComponent = pageComponent
        const returned = createTemporaryObject(signalSpy, root, { target: panel, signalName: "returnRequested" })
        const validated = createTemporaryObject(signalSpy, root, { target: panel, signalName: "validateRequested" })
        panel.headerStack.currentIndex = 1
        const back = Finder.find(panel.header, "sidePanelBackButton")
        const validate = Finder.find(panel.header, "sidePanelValidateButton")
        tryVerify(() => back.visible && back.width > 0 && validate.visible && validate.width > 0)
        mouseClick(back)
        compare(returned.count, 1)
        mouseClick(validate)
        compare(validated.count, 1)
        compare(panel.visible, true)
        mouseClick(Finder.find(panel.header, "sidePanelCloseButton"))
        compare(panel.visible, false)
        verify(panel.contentLoader.item, "hiding leaves the page loaded")
        compare(returned.count, 1)
    }

    // A page taller than the area scrolls and is narrowed by the bar; one that fits is not.
    function test_scrolling() {
        const panel = make({})
        panel.contentLoader.sourceComponent = pageComponent
        const page = panel.contentLoader.item
        tryVerify(() => page.width > 0)
        const full = page.width
        compare(full, panel.width - panel.leftPadding - panel.rightPadding)
        page.wanted = 2000
        tryVerify(() => page.width < full)
        compare(Math.round(full - page.width), Math.round(panel.contentLoader.parent.parent.rightPadding))
        page.wanted = 50
        tryCompare(page, "width", full)
        compare(panel.contentItemHeight, Math.floor(panel.contentItemHeight), "a whole number of pixels")
        panel.height = 612.6 + panel.topPadding + panel.bottomPadding + panel.header.height
        tryVerify(() => Number.isInteger(panel.contentItemHeight))
    }

    // The custom row takes what it is given in place of what it held; null empties it.
    function test_customButtons() {
        const panel = make({ headerTitleText: "Conversation" })
        const first = createTemporaryObject(headerButton, root)
        const second = createTemporaryObject(headerButton, root)
        panel.customHeaderButtons = first
        compare(panel.customHeaderButtons.length, 1)
        compare(panel.customHeaderButtons[0], first)
        panel.customHeaderButtons = second
        compare(panel.customHeaderButtons.length, 1)
        compare(panel.customHeaderButtons[0], second)
        verify(first !== null, "the replaced item is not destroyed")
        panel.customHeaderButtons = null
        compare(panel.customHeaderButtons.length, 0)
    }

    function render(item: var, name: string): void {
        let done = false
        frames.waitForRendering(item)
        item.grabToImage(result => { done = result.saveToFile(renderDir + "/" + name + ".png") })
        tryVerify(() => done, 30000, "render " + name)
    }

    // Rendered in both header modes with a page in it, for review.
    function test_render() {
        const panel = make({ headerTitleText: "New call", headerSubtitleText: "2 selected participants",
                             headerValidateButtonText: "Add" })
        panel.contentLoader.sourceComponent = pageComponent
        render(panel, "CallSettingsPanel_title")
        panel.headerStack.currentIndex = 1
        render(panel, "CallSettingsPanel_back")
    }

    Component {
        id: signalSpy

        SignalSpy {}
    }
}
