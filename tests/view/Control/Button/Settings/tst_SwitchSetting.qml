import QtQuick
import QtTest
import Tavrel
import "../../Finder.js" as Finder

TestCase {
    id: root
    name: "SwitchSetting"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 400
    height: 300

    Component {
        id: row
        SwitchSetting {
            width: 360
            titleText: "Privacy mode"
            propertyName: "privacyMode"
        }
    }
    // A handle object whose core owns the property.
    QtObject {
        id: handle
        property var core: testSettings
    }

    function init() {
        testSettings.privacyMode = false
        testSettings.isSaved = true
    }

    // Building the row, or a change made elsewhere, writes nothing.
    function test_buildWritesNothing() {
        var setting = createTemporaryObject(row, root, { "propertyOwner": testSettings })
        var control = Finder.find(setting, "settingSwitch")
        verify(!control.checked)
        verify(testSettings.isSaved)
        testSettings.privacyMode = true
        verify(control.checked)
        testSettings.isSaved = true
        testSettings.privacyMode = false
        verify(!control.checked)
    }

    // A user toggle writes into the settings object and marks it unsaved; from then on the
    // owner follows the switch.
    function test_userToggleWrites() {
        var setting = createTemporaryObject(row, root, { "propertyOwner": testSettings })
        var control = Finder.find(setting, "settingSwitch")
        var seen = []
        setting.toggled.connect(function () {
            seen.push(testSettings.privacyMode)
        })
        mouseClick(control)
        verify(control.checked)
        verify(testSettings.privacyMode)
        verify(!testSettings.isSaved)
        compare(seen, [true], "toggled comes after the owner holds the new state")
        testSettings.privacyMode = false
        verify(!control.checked)
        control.forceActiveFocus()
        keyClick(Qt.Key_Space)
        verify(testSettings.privacyMode)
    }

    function test_ownerGuiWins() {
        var other = Qt.createQmlObject("import QtQuick; QtObject { property bool privacyMode: true }", root)
        var setting = createTemporaryObject(row, root, { "propertyOwner": other, "propertyOwnerGui": handle })
        var control = Finder.find(setting, "settingSwitch")
        verify(!control.checked)
        mouseClick(control)
        verify(testSettings.privacyMode)
        verify(other.privacyMode)
        other.destroy()
    }

    function test_noOwner() {
        var setting = createTemporaryObject(row, root, { "propertyName": "privacyMode" })
        var control = Finder.find(setting, "settingSwitch")
        verify(!control.checked)
        mouseClick(control)
        verify(!testSettings.privacyMode)
    }

    function test_texts_data() {
        return [
            { tag: "title only", title: "Logs", sub: "", name: "Logs", subVisible: false },
            { tag: "with subtitle", title: "Privacy mode", sub: "Hide numbers", name: "Privacy mode, Hide numbers", subVisible: true }
        ]
    }
    function test_texts(data) {
        var setting = createTemporaryObject(row, root, { "titleText": data.title, "subTitleText": data.sub })
        compare(Finder.find(setting, "settingSwitch").Accessible.name, data.name)
        compare(Finder.find(setting, "subTitle").visible, data.subVisible)
        setting.enabled = false
        verify(!Finder.find(setting, "settingSwitch").enabled)
    }
}
