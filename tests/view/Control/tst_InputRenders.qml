import QtQuick
import QtTest
import SettingsCpp
import Tavrel

// Renders the text inputs and containers in their states to PNG files under the build folder,
// for a person to look at.
TestCase {
    id: root
    name: "InputRenders"
    when: windowShown
    visible: true
    width: 520
    height: 420

    Rectangle {
        id: stage
        x: 10
        y: 10
        width: 420
        height: 260
        color: DefaultStyle.surfaceCanvas
    }
    Item {
        id: elsewhere
        x: 480
        y: 380
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    Component { id: textField; TextField { x: 16; y: 16; width: 300; placeholderText: "User name"; privacySensitive: true; initialText: "0612345678" } }
    Component { id: secretField; TextField { x: 16; y: 16; width: 300; hidden: true; initialText: "secret" } }
    Component { id: searchBar; SearchBar { x: 16; y: 16; width: 360; placeholderText: "Find contact, call …" } }
    Component { id: formItem; FormItemLayout { x: 16; y: 16; width: 360; label: "First name"; mandatory: true; tooltip: "Given name"; labelIndication: "Required"; contentItem: TextField { width: 360 } } }
    Component { id: decorated; DecoratedTextField { x: 16; y: 16; width: 360; title: "Display name" } }
    Component { id: rail; VerticalTabBar { x: 16; y: 16; width: 90; height: 230 } }
    Component { id: tabBar; TabBar { x: 16; y: 16; width: 360; model: ["All", "Missed", "Not connected"] } }
    Component { id: textArea; TextArea { x: 16; y: 16; width: 360; height: 120; color: DefaultStyle.textIvory; placeholderText: "Notes (optional)" } }
    Component { id: digitInput; DigitInput { x: 16; y: 16 } }
    Component { id: detail; DetailLayout { x: 16; y: 16; width: 360; label: "Line details"; icon: AppIcons.info; content: Text { text: "Edge: eu-west" } } }
    Component { id: section; Section { x: 16; y: 16; width: 360; content: Text { text: "Meeting" } } }
    Component { id: panel; MainRightPanel { x: 16; y: 16; width: 360; height: 220; headerContentItem: Text { text: "Edit contact" } } }
    Component { id: menuItem; Item { x: 16; y: 16; width: 300; height: 60; SettingsMenuItem { titleText: "General"; isSelected: true } } }

    function cleanup() {
        SettingsCpp.privacyMode = false
    }

    function render(name) {
        var path = renderDir + "/" + name + ".png"
        var done = false
        frames.waitForRendering(stage)
        stage.grabToImage(function (result) {
            done = result.saveToFile(path)
        })
        tryVerify(function () { return done }, 30000, "render " + name)
        return path
    }

    function test_render_data() {
        return [
            { tag: "TextField_rest", component: textField },
            { tag: "TextField_keyboard", component: textField, state: "keyboard" },
            { tag: "TextField_error", component: textField, state: "error" },
            { tag: "TextField_privacy", component: textField, state: "privacy" },
            { tag: "TextField_hidden", component: secretField },
            { tag: "SearchBar_rest", component: searchBar },
            { tag: "SearchBar_text", component: searchBar, state: "text" },
            { tag: "SearchBar_privacy", component: searchBar, state: "privacy" },
            { tag: "FormItemLayout_error", component: formItem, state: "formError" },
            { tag: "DecoratedTextField_rest", component: decorated },
            { tag: "VerticalTabBar_rest", component: rail, state: "rail" },
            { tag: "TabBar_rest", component: tabBar },
            { tag: "TextArea_rest", component: textArea },
            { tag: "DigitInput_focus", component: digitInput, state: "focus" },
            { tag: "DetailLayout_rest", component: detail },
            { tag: "Section_rest", component: section },
            { tag: "MainRightPanel_rest", component: panel },
            { tag: "SettingsMenuItem_selected", component: menuItem }
        ]
    }
    function test_render(data) {
        if (data.state === "privacy")
            SettingsCpp.privacyMode = true
        var control = createTemporaryObject(data.component, stage)
        verify(control)
        mouseMove(elsewhere, 5, 5)
        if (data.state === "keyboard") {
            elsewhere.forceActiveFocus()
            control.forceActiveFocus(Qt.TabFocusReason)
        }
        if (data.state === "error")
            control.isError = true
        if (data.state === "focus")
            control.forceActiveFocus()
        if (data.state === "text" || (data.state === "privacy" && control.setText))
            control.setText("0612345678")
        if (data.state === "formError")
            control.errorMessage = "Please enter a first name or a company name"
        if (data.state === "rail") {
            control.model = [
                { "icon": AppIcons.phone, "selectedIcon": AppIcons.phoneSelected, "label": "Calls" },
                { "icon": AppIcons.adressBook, "selectedIcon": AppIcons.adressBookSelected, "label": "Contacts" },
                { "icon": AppIcons.voicemail, "selectedIcon": AppIcons.voicemail, "label": "Voicemail" }
            ]
            control.initButtons()
        }
        verify(render(data.tag))
    }
}
