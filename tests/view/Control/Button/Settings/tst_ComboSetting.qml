import QtQuick
import QtQuick.Layouts
import QtTest
import Tavrel
import "../../Finder.js" as Finder

TestCase {
    id: root
    name: "ComboSetting"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 400
    height: 400

    property var devices: [
        { "id": "a", "display_name": "Headset" },
        { "id": "b", "display_name": "Speakers" },
        { "id": "b", "display_name": "Speakers" },
        { "id": "c", "display_name": "Laptop" }
    ]

    Component {
        id: combo
        ComboSetting {
            width: 300
            height: 40
            textRole: "display_name"
            propertyName: "playbackDevice"
            propertyOwner: testSettings
        }
    }

    function init() {
        testSettings.playbackDevice = { "id": "b", "display_name": "Speakers" }
        testSettings.isSaved = true
    }

    // The entry equal by content to the owner's value is selected; the first of two.
    function test_selectsByContent() {
        var setting = createTemporaryObject(combo, root, { "entries": devices })
        compare(setting.currentIndex, 1)
        compare(setting.displayedText, "Speakers")
        verify(testSettings.isSaved, "building writes nothing")
        testSettings.playbackDevice = { "id": "c", "display_name": "Laptop" }
        compare(setting.currentIndex, 3)
    }

    function test_lateEntries() {
        var setting = createTemporaryObject(combo, root)
        compare(setting.currentIndex, -1)
        setting.entries = devices
        tryCompare(setting, "currentIndex", 1)
        verify(testSettings.isSaved)
    }

    // A pick of another entry writes the whole entry and marks the settings unsaved.
    function test_pickWrites() {
        var setting = createTemporaryObject(combo, root, { "entries": devices })
        setting.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(setting.popup, "opened", true)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Return)
        tryCompare(setting.popup, "visible", false)
        compare(setting.currentIndex, 0)
        compare(testSettings.playbackDevice.id, "a")
        compare(testSettings.playbackDevice.display_name, "Headset")
        verify(!testSettings.isSaved)
    }

    function test_noMatch() {
        testSettings.playbackDevice = { "id": "z", "display_name": "Gone" }
        var setting = createTemporaryObject(combo, root, { "entries": devices })
        compare(setting.currentIndex, -1)
        testSettings.isSaved = true
        setting.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(setting.popup, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(setting.popup, "visible", false)
        compare(setting.currentIndex, 2)
        compare(testSettings.playbackDevice.id, "b")
        verify(!testSettings.isSaved)
    }

    function test_defaults() {
        var setting = createTemporaryObject(combo, root, { "entries": devices })
        verify(setting.oneLine)
        compare(setting.Layout.preferredHeight, 48)
    }
}
