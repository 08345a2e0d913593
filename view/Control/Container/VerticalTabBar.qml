import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import CustomControls
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The navigation rail of the main window: one tab per model entry (icon over label, optional
// count badge), the current one drawn as a pill with a lime bar. It keeps currentIndex only; its
// owner shows the page. The tabs are made by initButtons(), not by a binding on the model.
Control.TabBar {
    id: root

    property var model
    readonly property real cornerRadius: 0
    property var defaultAccount: null
    property int visibleCount: 0
    // Off where the bar lies on a ground of its own colour (the navigation rail): a fill over the
    // same colour shows nothing and costs the software renderer a node at every frame.
    property bool paintsFill: true
    readonly property real iconSize: Utils.getSizeWithScreenRatio(22)
    // What assistive technology was last told (Qt 6.4 has no announcement call: an alert item
    // carries the text instead).
    readonly property alias announcement: announcer.text

    function translated(key: string, english: string): string {
        const text = qsTr(key)
        return text === key ? english : text
    }
    function initButtons(): void {
        tabs.model = root.model
    }
    // No wrap-around: a step past the first or last visible tab goes nowhere.
    function focusTab(fromIndex: int, step: int): void {
        for (let i = fromIndex + step; i >= 0 && i < count; i += step) {
            const tab = itemAt(i)
            if (tab && tab.visible) {
                tab.forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
    }
    function updateVisibleCount(): void {
        let visible = 0
        for (let i = 0; i < contentChildren.length; ++i) {
            if (contentChildren[i].visible)
                ++visible
        }
        visibleCount = visible
    }
    function announce(text: string): void {
        announcer.text = ""
        announcer.text = text
    }

    spacing: Utils.getSizeWithScreenRatio(6)
    topPadding: Utils.getSizeWithScreenRatio(12)
    implicitWidth: 0

    onDefaultAccountChanged: {
        if (defaultAccount && defaultAccount.core)
            defaultAccount.core.lRefreshNotifications()
    }
    Connections {
        target: SettingsCpp
        function onDisableMeetingsFeatureChanged() {
            root.initButtons()
        }
        function onDisableChatFeatureChanged() {
            root.initButtons()
        }
    }

    background: Item {
        Rectangle {
            objectName: "railFill"
            anchors.fill: parent
            visible: root.paintsFill
            color: DefaultStyle.surfaceRail
            radius: root.cornerRadius
        }
        Rectangle {
            objectName: "railHairline"
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: DefaultStyle.hairline
        }
        // Qt 6.4 substitute for an announcement: an alert whose text assistive technology
        // reads. Kept out of the bar's own children, which would make it a tab.
        Quick.Text {
            id: announcer
            objectName: "announcer"
            visible: false
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }

    // Tabs take their height from contentHeight. The bar itself places a tab whose height is
    // set at the middle of its content height, so only hidden tabs set theirs (below).
    contentHeight: Utils.getSizeWithScreenRatio(62)
    contentItem: ListView {
        objectName: "railContent"
        model: root.contentModel
        currentIndex: root.currentIndex
        spacing: root.spacing
        orientation: ListView.Vertical
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        highlightMoveDuration: 0
        // The view's own highlight would be an empty item over the current tab, a node the
        // software scene graph walks at every frame: the tabs draw their own.
        highlight: Item {
            visible: false
        }
    }

    Repeater {
        id: tabs

        // The tabs are the bar's, not the repeater's: hidden, it is no node of the scene.
        visible: false
        delegate: Control.TabButton {
            id: tab

            required property var modelData
            required property int index
            readonly property bool current: index === root.currentIndex
            readonly property bool colored: modelData.colored === true
            readonly property bool ownBadge: modelData !== null && typeof modelData === "object" && "badgeSource" in modelData
            property bool keyboardFocus: FocusHelper.keyboardFocus

            objectName: "mainTab" + index
            text: modelData.label ?? ""
            visible: modelData.visible !== false
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: index === root.currentIndex || (index === 0 && root.currentIndex < 0)
            width: root.width
            implicitHeight: visible ? Utils.getSizeWithScreenRatio(62) : 0
            // A hidden entry's tab is held at minus the spacing: the list puts each tab at the
            // previous one's bottom plus the spacing, so the next tab takes the hidden one's place.
            Binding on height {
                when: tab.modelData.visible === false
                value: -root.spacing
                restoreMode: Binding.RestoreNone
            }
            topInset: Utils.getSizeWithScreenRatio(4)
            bottomInset: Utils.getSizeWithScreenRatio(4)
            leftInset: Utils.getSizeWithScreenRatio(6)
            rightInset: Utils.getSizeWithScreenRatio(6)

            onVisibleChanged: root.updateVisibleCount()
            onClicked: {
                root.setCurrentIndex(index)
                if (keyboardFocus)
                    root.announce(root.translated("tab_selected_accessible_announcement", "%1 tab selected").arg(modelData.label))
            }
            Control.TabBar.onIndexChanged: {
                if (Control.TabBar.index >= 0 && Control.TabBar.index === root.currentIndex)
                    checked = true
            }
            Component.onCompleted: {
                measurer.font.weight = Font.DemiBold
                root.implicitWidth = Math.max(root.implicitWidth, measurer.advanceWidth + root.iconSize)
                if (Qt.platform.os === "windows") {
                    Accessible.checkable = false
                    Accessible.checked = false
                }
            }

            Accessible.name: badge.visible ? text + ", " + badge.Accessible.name : text
            Accessible.selectable: true
            Accessible.selected: index === root.currentIndex
            Accessible.onCheckableChanged: {
                if (Qt.platform.os === "windows" && Accessible.checkable)
                    Accessible.checkable = false
            }
            Accessible.onCheckedChanged: {
                if (Qt.platform.os === "windows" && Accessible.checked)
                    Accessible.checked = false
            }

            Keys.onPressed: event => {
                                if (event.key === Qt.Key_Down || event.key === Qt.Key_Right) {
                                    root.focusTab(index, 1)
                                    event.accepted = true
                                } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Left) {
                                    root.focusTab(index, -1)
                                    event.accepted = true
                                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                                    // Leave the rail from the current tab's place in the chain.
                                    const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
                                    const start = root.itemAt(root.currentIndex) ?? tab
                                    const next = start.nextItemInFocusChain(forward)
                                    if (next && next !== tab) {
                                        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                                        event.accepted = true
                                    } else {
                                        event.accepted = false
                                    }
                                }
                            }

            TextMetrics {
                id: measurer
                text: tab.modelData.label ?? ""
                font: label.font
            }

            // Hidden while it draws nothing (a tab neither current, hovered nor keyboard-focused):
            // a shown item, empty or not, is a node the software scene graph walks at every frame.
            background: Item {
                anchors.fill: parent
                visible: tab.keyboardFocus || tab.current || tab.hovered
                Rectangle {
                    objectName: "pill"
                    anchors.fill: parent
                    anchors.leftMargin: Utils.getSizeWithScreenRatio(6)
                    anchors.rightMargin: Utils.getSizeWithScreenRatio(6)
                    anchors.topMargin: Utils.getSizeWithScreenRatio(2)
                    anchors.bottomMargin: Utils.getSizeWithScreenRatio(2)
                    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
                    visible: tab.keyboardFocus || tab.current || tab.hovered
                    color: tab.current ? DefaultStyle.surfaceControl : tab.hovered ? DefaultStyle.surfaceHover : "transparent"
                    border.color: tab.keyboardFocus ? DefaultStyle.focusRingColor : tab.current ? DefaultStyle.borderDefault : "transparent"
                    border.width: tab.keyboardFocus ? Utils.getSizeWithScreenRatio(2) : tab.current ? 1 : 0
                }
                Rectangle {
                    objectName: "currentBar"
                    visible: tab.current
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Utils.getSizeWithScreenRatio(3)
                    height: Utils.getSizeWithScreenRatio(26)
                    radius: Utils.getSizeWithScreenRatio(2)
                    color: DefaultStyle.accentLime
                }
            }

            contentItem: ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(4)
                EffectImage {
                    objectName: "tabIcon"
                    readonly property real buttonSize: root.iconSize
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: buttonSize
                    Layout.preferredHeight: buttonSize
                    fillMode: Image.PreserveAspectFit
                    imageSource: tab.current ? (tab.modelData.selectedIcon ?? "") : (tab.modelData.icon ?? "")
                    useColor: !tab.colored
                    colorizationColor: tab.current ? DefaultStyle.accentLime : tab.hovered ? DefaultStyle.main2_900 : DefaultStyle.textSecondary
                }
                Text {
                    id: label
                    objectName: "tabLabel"
                    Layout.fillWidth: true
                    Layout.preferredHeight: measurer.height
                    text: tab.text
                    horizontalAlignment: Quick.Text.AlignHCenter
                    leftPadding: Utils.getSizeWithScreenRatio(3)
                    rightPadding: Utils.getSizeWithScreenRatio(3)
                    font.family: DefaultStyle.defaultFont
                    font.pixelSize: Utils.getSizeWithScreenRatio(11)
                    font.weight: tab.current ? Font.DemiBold : tab.hovered ? Font.Medium : Font.Normal
                    color: tab.current ? DefaultStyle.main2_900 : tab.hovered ? DefaultStyle.textIvory : DefaultStyle.textSecondary
                }
            }

            UnreadNotification {
                id: badge
                objectName: "tabBadge"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.topMargin: Utils.getSizeWithScreenRatio(6)
                anchors.rightMargin: Utils.getSizeWithScreenRatio(12)
                focusPolicy: Qt.NoFocus
                activeFocusOnTab: false
                badgeType: tab.modelData.label ?? ""
                kind: tab.index === 0 ? "missedCalls" : tab.ownBadge ? (tab.modelData.badgeKind ?? "") : ""
                unread: tab.ownBadge ? (tab.modelData.badgeSource ? tab.modelData.badgeSource.unreadCount : 0)
                                     : !root.defaultAccount ? -1
                                     : tab.index === 0 ? (root.defaultAccount.core && root.defaultAccount.core.unreadCallNotifications !== 0
                                                          ? root.defaultAccount.core.unreadCallNotifications : -1)
                                     : 0
            }

            // The pointing hand while the pointer is over the tab: a handler, not an item, so no node
            // of the scene; passive, so presses, clicks and hover still reach the tab.
            HoverHandler {
                objectName: "pointer"
                enabled: tab.enabled
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
