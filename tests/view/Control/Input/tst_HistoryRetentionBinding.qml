import QtQuick
import QtTest
import SettingsCpp
import Tavrel

TestCase {
    id: root
    name: "HistoryRetentionBinding"
    when: windowShown
    visible: true
    width: 400
    height: 300

    // The settings layout's arrangement: the module's combo box, days bound to the setting and
    // each pick written back into the real settings object.
    Component {
        id: settingsRow
        Item {
            property alias combo: combo
            property alias binding: binding
            width: 300
            height: 60
            ComboBox {
                id: combo
                width: 250
                height: 40
                model: ["Off", "After 1 day", "After 7 days", "After 30 days"]
                accessibleLabel: "Call history retention"
            }
            HistoryRetentionBinding {
                id: binding
                control: combo
                days: SettingsCpp.callHistoryRetentionDays
                onSelected: value => SettingsCpp.callHistoryRetentionDays = value
            }
        }
    }
    // A bare binding over any object with a currentIndex.
    Component {
        id: bare
        HistoryRetentionBinding {}
    }
    Component {
        id: indexHolder
        QtObject {
            property int currentIndex: -1
        }
    }

    SignalSpy {
        id: selections
        signalName: "selected"
    }

    function init() {
        SettingsCpp.callHistoryRetentionDays = 0
        selections.clear()
    }
    function cleanup() {
        SettingsCpp.callHistoryRetentionDays = 0
    }

    function test_startsOnTheSetting_data() {
        return [
            { tag: "off", days: 0, index: 0 },
            { tag: "1 day", days: 1, index: 1 },
            { tag: "7 days", days: 7, index: 2 },
            { tag: "30 days", days: 30, index: 3 }
        ]
    }
    function test_startsOnTheSetting(data) {
        SettingsCpp.callHistoryRetentionDays = data.days
        var row = createTemporaryObject(settingsRow, root)
        selections.target = row.binding
        verify(!row.binding.initialized, "waits for the event loop")
        tryCompare(row.binding, "initialized", true)
        compare(row.combo.currentIndex, data.index)
        compare(selections.count, 0, "the binding's own move is not reported")
        compare(SettingsCpp.callHistoryRetentionDays, data.days)
    }

    // A pick by the user reaches the settings object, which then counts as unsaved; the days
    // coming back move the box to the same entry without another report.
    function test_pickWritesTheSetting() {
        var row = createTemporaryObject(settingsRow, root)
        selections.target = row.binding
        tryCompare(row.binding, "initialized", true)
        SettingsCpp.isSaved = true
        row.combo.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(row.combo.popup, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(row.combo.popup, "visible", false)
        compare(selections.count, 1)
        compare(selections.signalArguments[0][0], 30)
        compare(SettingsCpp.callHistoryRetentionDays, 30)
        verify(!SettingsCpp.isSaved)
        compare(row.binding.days, 30)
        compare(row.combo.currentIndex, 3)
        compare(selections.count, 1)
    }

    // Days set from outside (an undo of the settings page) move the box silently.
    function test_daysFromOutside_data() {
        return [
            { tag: "back to off", from: 30, to: 0, index: 0 },
            { tag: "not a choice", from: 7, to: 3, index: 0 }
        ]
    }
    function test_daysFromOutside(data) {
        var holder = createTemporaryObject(indexHolder, root)
        var binding = createTemporaryObject(bare, root, { "control": holder, "days": data.from })
        selections.target = binding
        tryCompare(binding, "initialized", true)
        binding.days = data.to
        compare(holder.currentIndex, data.index)
        compare(selections.count, 0)
        verify(!binding.synchronizing)
    }

    // Nothing is done before the first synchronisation, which takes the latest values.
    function test_waiting() {
        var holder = createTemporaryObject(indexHolder, root)
        var binding = createTemporaryObject(bare, root, { "control": holder, "days": 1 })
        selections.target = binding
        binding.days = 7
        compare(holder.currentIndex, -1, "no synchronisation before the event loop")
        holder.currentIndex = 3
        compare(selections.count, 0, "a pick before the first synchronisation is not reported")
        tryCompare(binding, "initialized", true)
        compare(holder.currentIndex, 2)
        compare(selections.count, 0)
    }

    function test_userIndexes_data() {
        return [
            { tag: "first", index: 0, reported: [0] },
            { tag: "second", index: 1, reported: [1] },
            { tag: "outside", index: 4, reported: [] },
            { tag: "none", index: -1, reported: [] },
            { tag: "unchanged", index: 2, reported: [] }
        ]
    }
    function test_userIndexes(data) {
        var holder = createTemporaryObject(indexHolder, root)
        var binding = createTemporaryObject(bare, root, { "control": holder, "days": 7 })
        selections.target = binding
        tryCompare(binding, "initialized", true)
        holder.currentIndex = data.index
        var reported = []
        for (var i = 0; i < selections.count; ++i)
            reported.push(selections.signalArguments[i][0])
        compare(reported, data.reported)
    }

    function test_controlReplaced() {
        var first = createTemporaryObject(indexHolder, root)
        var second = createTemporaryObject(indexHolder, root)
        var binding = createTemporaryObject(bare, root, { "days": 30 })
        selections.target = binding
        tryCompare(binding, "initialized", true)
        binding.control = first
        compare(first.currentIndex, 3, "a control set later is synchronised at once")
        binding.control = second
        compare(second.currentIndex, 3)
        first.currentIndex = 1
        compare(selections.count, 0, "the old control is no longer observed")
        second.currentIndex = 1
        compare(selections.count, 1)
        compare(selections.signalArguments[0][0], 1)
    }

    function test_noControl() {
        var binding = createTemporaryObject(bare, root, { "days": 7 })
        tryCompare(binding, "initialized", true)
        binding.days = 1
        verify(!binding.synchronizing)
        compare(binding.choices, [0, 1, 7, 30])
    }
}
