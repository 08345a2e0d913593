import QtQuick
import QtTest
import SettingsCpp
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "VerticalTabBar"
    when: windowShown
    visible: true
    width: 400
    height: 600

    // The account handle as the rail reads it: a core with the missed-call count and the
    // refresh request (the accounts area provides the real one).
    Component {
        id: account
        QtObject {
            property QtObject core: QtObject {
                property int unreadCallNotifications: 0
                property int refreshes: 0
                signal lRefreshNotifications
                onLRefreshNotifications: refreshes += 1
            }
        }
    }
    Component {
        id: inbox
        QtObject {
            property int unreadCount: 0
        }
    }
    Component {
        id: rail
        VerticalTabBar {
            width: 90
            height: 500
        }
    }
    Item {
        id: before
        y: 550
        width: 10
        height: 10
        activeFocusOnTab: true
    }
    Item {
        id: after
        x: 300
        y: 550
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    // The main layout's model.
    function mainModel(voicemailSource) {
        return [
            { "icon": AppIcons.phone, "selectedIcon": AppIcons.phoneSelected, "label": "Calls" },
            { "icon": AppIcons.adressBook, "selectedIcon": AppIcons.adressBookSelected, "label": "Contacts" },
            { "icon": "", "selectedIcon": "", "label": "", "visible": false },
            { "icon": AppIcons.voicemail, "selectedIcon": AppIcons.voicemail, "label": "Voicemail",
              "badgeKind": "voicemail", "badgeSource": voicemailSource === undefined ? null : voicemailSource }
        ]
    }
    // The owner sets the current index once the tabs exist, as the main layout does.
    function make(props, voicemailSource) {
        var current = props && props.currentIndex !== undefined ? props.currentIndex : 0
        var control = createTemporaryObject(rail, root)
        verify(control)
        control.model = mainModel(voicemailSource)
        control.initButtons()
        control.updateVisibleCount()
        tryCompare(control, "count", 4)
        control.currentIndex = current
        waitForItemPolished(control.contentItem)
        return control
    }
    function tab(control, index) {
        return control.itemAt(index)
    }
    function badge(control, index) {
        return Finder.findObject(tab(control, index), "tabBadge")
    }

    function test_tabs() {
        var control = make({ "currentIndex": 0 })
        compare(control.visibleCount, 3)
        for (var i = 0; i < 4; ++i)
            compare(tab(control, i).objectName, "mainTab" + i)
        verify(!tab(control, 2).visible)
        compare(tab(control, 2).implicitHeight, 0)
        compare(tab(control, 2).height, -control.spacing)
        // The hidden tab adds neither height nor gap.
        compare(tab(control, 3).y, tab(control, 1).y + tab(control, 1).height + control.spacing)
        compare(tab(control, 0).height, 61)
        compare(control.spacing, 6)
        compare(control.topPadding, 12)
        verify(control.implicitWidth >= 22)
        compare(tab(control, 0).text, "Calls")
    }

    // Assigning a model reaches the tabs only through initButtons.
    function test_modelNeedsInit() {
        var control = make()
        control.model = [{ "icon": AppIcons.phone, "selectedIcon": AppIcons.phone, "label": "Only" }]
        compare(control.count, 4)
        control.initButtons()
        tryCompare(control, "count", 1)
        control.model = mainModel()
        SettingsCpp.disableMeetingsFeature = !SettingsCpp.disableMeetingsFeature
        tryCompare(control, "count", 4, 5000, "a feature switch rebuilds the tabs")
        SettingsCpp.disableMeetingsFeature = !SettingsCpp.disableMeetingsFeature
    }

    function test_states_data() {
        return [
            { tag: "idle", index: 1, current: 0, hover: false, keyboard: false, pill: false, bar: false, icon: "#a0a0a0", label: "#a0a0a0", weight: Font.Normal },
            { tag: "hovered", index: 1, current: 0, hover: true, keyboard: false, pill: true, fill: "#1f1f1f", border: 0, bar: false, icon: "#ffffff", label: "#f4f1e9", weight: Font.Medium },
            { tag: "current", index: 0, current: 0, hover: false, keyboard: false, pill: true, fill: "#161616", border: 1, borderColor: "#2a2a2a", bar: true, icon: "#c7f542", label: "#ffffff", weight: Font.DemiBold },
            { tag: "keyboard", index: 1, current: 0, hover: false, keyboard: true, pill: true, fill: "#00000000", border: 2, borderColor: "#c7f542", bar: false, icon: "#a0a0a0", label: "#a0a0a0", weight: Font.Normal }
        ]
    }
    function test_states(data) {
        var control = make({ "currentIndex": data.current })
        var item = tab(control, data.index)
        mouseMove(root, 350, 10)
        if (data.hover)
            mouseMove(item, item.width / 2, item.height / 2)
        if (data.keyboard)
            item.forceActiveFocus(Qt.TabFocusReason)
        var pill = Finder.findObject(item.background, "pill")
        tryCompare(pill, "visible", data.pill)
        if (data.pill) {
            compare(Finder.hex(pill.color), data.fill)
            compare(pill.border.width, data.border)
            if (data.borderColor)
                compare(Finder.hex(pill.border.color), data.borderColor)
        }
        compare(Finder.findObject(item.background, "currentBar").visible, data.bar)
        compare(Finder.hex(Finder.findObject(item, "tabIcon").colorizationColor), data.icon)
        var label = Finder.findObject(item, "tabLabel")
        compare(Finder.hex(label.color), data.label)
        compare(label.font.weight, data.weight)
    }

    // Arrows move focus to the nearest visible tab without selecting it and are always taken.
    function test_arrows() {
        var control = make({ "currentIndex": 0 })
        tab(control, 1).forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        verify(tab(control, 3).activeFocus, "the hidden tab is skipped")
        verify(tab(control, 3).keyboardFocus, "the focus ring follows")
        compare(control.currentIndex, 0)
        keyClick(Qt.Key_Right)
        verify(tab(control, 3).activeFocus, "no wrap-around")
        keyClick(Qt.Key_Up)
        verify(tab(control, 1).activeFocus)
        keyClick(Qt.Key_Left)
        verify(tab(control, 0).activeFocus)
        keyClick(Qt.Key_Up)
        verify(tab(control, 0).activeFocus)
    }

    // The rail is one Tab stop, left from the current tab's place whichever tab has focus.
    function test_tabStop() {
        var control = make({ "currentIndex": 1 })
        verify(tab(control, 1).activeFocusOnTab, "the current tab is the stop")
        verify(!tab(control, 0).activeFocusOnTab)
        verify(!tab(control, 3).activeFocusOnTab)
        tab(control, 3).forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(!tab(control, 3).activeFocus, "Tab leaves the focused tab")
        verify(!tab(control, 0).activeFocus && !tab(control, 1).activeFocus, "Tab leaves the rail")
        var none = make({ "currentIndex": -1 })
        verify(tab(none, 0).activeFocusOnTab, "tab 0 is the stop without a current tab")
    }

    // Space selects the focused tab and, with keyboard focus, announces it; a mouse click
    // selects without announcing.
    function test_selection() {
        var control = make({ "currentIndex": 0 })
        tab(control, 1).forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(control.currentIndex, 1)
        compare(control.announcement, "Contacts tab selected")
        verify(tab(control, 1).Accessible.selected)
        verify(!tab(control, 0).Accessible.selected)
        mouseClick(tab(control, 3))
        compare(control.currentIndex, 3)
        compare(control.announcement, "Contacts tab selected", "no announcement for the mouse")
        verify(!tab(control, 3).keyboardFocus)
    }

    function test_badges_data() {
        return [
            { tag: "no account", account: false, missed: 0, tab0: -1, visible0: false, name0: "Calls" },
            { tag: "no missed call", account: true, missed: 0, tab0: -1, visible0: false, name0: "Calls" },
            { tag: "missed calls", account: true, missed: 2, tab0: 2, visible0: true, name0: "Calls, 2 missed calls" },
            { tag: "one missed call", account: true, missed: 1, tab0: 1, visible0: true, name0: "Calls, 1 missed call" }
        ]
    }
    function test_badges(data) {
        var control = make({ "currentIndex": 0 })
        var holder = data.account ? createTemporaryObject(account, root) : null
        if (holder) {
            holder.core.unreadCallNotifications = data.missed
            control.defaultAccount = holder
        }
        compare(badge(control, 0).kind, "missedCalls")
        compare(badge(control, 0).unread, data.tab0)
        compare(badge(control, 0).visible, data.visible0)
        compare(tab(control, 0).Accessible.name, data.name0)
        compare(badge(control, 1).unread, data.account ? 0 : -1)
        compare(badge(control, 3).kind, "voicemail")
        compare(badge(control, 3).unread, 0, "a null source counts 0")
        if (holder) {
            holder.core.unreadCallNotifications = 5
            compare(badge(control, 0).unread, 5, "followed live")
        }
    }

    function test_voicemailBadge() {
        var source = createTemporaryObject(inbox, root)
        var control = make({ "currentIndex": 0 }, source)
        verify(!badge(control, 3).visible)
        source.unreadCount = 3
        verify(badge(control, 3).visible)
        compare(tab(control, 3).Accessible.name, "Voicemail, Voicemail notification badge: 3 unread")
        compare(badge(control, 3).focusPolicy, Qt.NoFocus)
        verify(!badge(control, 3).activeFocusOnTab)
    }

    function test_accountRefresh() {
        var control = make()
        var first = createTemporaryObject(account, root)
        control.defaultAccount = first
        compare(first.core.refreshes, 1)
        control.defaultAccount = null
        compare(first.core.refreshes, 1)
        var second = createTemporaryObject(account, root)
        control.defaultAccount = second
        compare(second.core.refreshes, 1)
    }

    function test_visibleCount() {
        var control = make()
        compare(control.visibleCount, 3)
        control.visible = false
        compare(control.visibleCount, 0)
        control.visible = true
        compare(control.visibleCount, 3)
    }

    function test_rail() {
        var control = make()
        compare(Finder.hex(Finder.findObject(control.background, "railFill").color), "#0a0a0a")
        var hairline = Finder.findObject(control.background, "railHairline")
        compare(hairline.width, 1)
        compare(Finder.hex(hairline.color), "#2a2a2a")
        compare(control.cornerRadius, 0)
    }
}
