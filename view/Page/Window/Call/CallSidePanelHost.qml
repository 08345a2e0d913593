import QtQuick
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The call window's side panel: one page at a time, loaded fresh by replace(), titled from its
// name, with the toggles of the other pages unchecked. It keeps the keyboard inside while
// shown, and gives the focus back to the control that opened it when it hides.
CallSettingsPanel {
    id: root

    // objectName of a page -> the toggle that follows it.
    property var pageToggles: ({})
    property Item focusReturnItem: null
    property bool keyboardInside: false
    property bool replacing: false
    readonly property alias numericPadContainer: numericPadContainer
    readonly property bool chatLoaded: loadedPageName() === "chatPanel"

    function loadedPageName(): string {
        return contentLoader.item ? contentLoader.item.objectName : ""
    }
    function isInside(item: var): bool {
        for (let it = item; it; it = it.parent) {
            if (it === root)
                return true
        }
        return false
    }
    function replace(id: var, properties: var): void {
        customHeaderButtons = []
        replacing = true
        contentLoader.sourceComponent = null
        replacing = false
        contentLoader.sourceComponent = id
        if (properties && contentLoader.item) {
            for (const key in properties)
                contentLoader.item[key] = properties[key]
        }
    }
    // The title the host gives a page; undefined leaves the title as it is.
    function titleFor(name: string): var {
        switch (name) {
        case "callTransferPanel":
            return null
        case "newCallPanel":
            return Utils.textOr(qsTr("call_action_start_new_call"), "call_action_start_new_call", "New call")
        case "changeLayoutPanel":
            return Utils.textOr(qsTr("call_action_change_layout"), "call_action_change_layout", "Change layout")
        case "callListPanel":
            return Utils.textOr(qsTr("call_action_go_to_calls_list"), "call_action_go_to_calls_list", "Call list")
        case "chatPanel":
            return ""
        case "settingsPanel":
            return Utils.textOr(qsTr("call_action_go_to_settings"), "call_action_go_to_settings", "Settings")
        case "screencastPanel":
            return Utils.textOr(qsTr("conference_action_screen_sharing"), "conference_action_screen_sharing", "Share your screen")
        case "encryptionPanel":
            return Utils.textOr(qsTr("call_encryption_title"), "call_encryption_title", "Encryption")
        case "statsPanel":
            return Utils.textOr(qsTr("call_stats_title"), "call_stats_title", "Statistics")
        case "agentModePanel":
            return qsTr("Agent mode")
        }
        return undefined
    }
    function pageChanged(): void {
        const page = contentLoader.item
        const name = loadedPageName()
        if (page) {
            const title = titleFor(name)
            if (title === null) {
                headerTitleText = Qt.binding(() => Utils.textOr(qsTr("call_transfer_current_call_title"), "call_transfer_current_call_title",
                                                                "Transfer %1 to…").arg(UtilsCpp.maskPhone(
                    mainWindow.callCore ? mainWindow.callCore.remoteName : "", SettingsCpp.privacyMode)))
            } else if (title !== undefined) {
                headerTitleText = title
            }
        }
        if (name !== "participantListPanel")
            headerStack.currentIndex = 0
        for (const key in pageToggles) {
            const toggle = pageToggles[key]
            if (toggle && key !== name && toggle.checked)
                toggle.checked = false
        }
        const following = page ? page.nextItemInFocusChain(true) : null
        firstContentFocusableItem = following && Utils.isDescendant(following, page) ? following : undefined
        if (page)
            Qt.callLater(focusInside)
    }
    function focusInside(): void {
        if (!visible)
            return
        const current = mainWindow.activeFocusItem
        if (current && isInside(current) && current.activeFocusOnTab)
            return
        if (current && !isInside(current) && current.activeFocusOnTab)
            focusReturnItem = current
        const page = contentLoader.item
        let target = page && typeof page.initialFocusItem === "function" ? page.initialFocusItem() : null
        // A page's first control may be disabled (the agent-mode page before its session is
        // usable): focus then goes to the first control that takes it, inside the panel.
        if (!target || !target.enabled || !target.visible)
            target = firstContentFocusableItem ?? null
        if (!target)
            target = closeButton
        target.forceActiveFocus(keyboardInside ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    function updateKeyboardInside(): void {
        const current = mainWindow.activeFocusItem
        if (visible && current && isInside(current) && current.keyboardFocus === true)
            keyboardInside = true
    }

    objectName: "callSidePanel"
    visible: false
    implicitWidth: Utils.getSizeWithScreenRatio(393)
    headerValidateButtonText: Utils.textOr(qsTr("add"), "add", "Add")
    fallbackAccessibleTitleText: mainWindow.chat && mainWindow.chat.core
                                 ? Utils.textOr(qsTr("call_chat_panel_accessible_title"), "call_chat_panel_accessible_title",
                                                "Conversation with %1").arg(mainWindow.chat.core.isGroupChat
                                                                            ? mainWindow.chat.core.title
                                                                            : UtilsCpp.maskPhone(mainWindow.chat.core.title,
                                                                                                 SettingsCpp.privacyMode)) : ""
    leftPadding: chatLoaded ? 0 : Utils.getSizeWithScreenRatio(17)
    rightPadding: chatLoaded ? 0 : Utils.getSizeWithScreenRatio(5)
    FocusTrap.enabled: visible
    Keys.onEscapePressed: event => {
        visible = false
        event.accepted = true
    }

    onVisibleChanged: {
        if (visible) {
            const opener = mainWindow.activeFocusItem
            if (opener && opener.activeFocusOnTab && !isInside(opener))
                focusReturnItem = opener
            keyboardInside = !!opener && opener.keyboardFocus === true
            return
        }
        contentLoader.sourceComponent = null
        const returnItem = focusReturnItem
        const byKeyboard = keyboardInside
        focusReturnItem = null
        keyboardInside = false
        if (!returnItem || !returnItem.visible || !returnItem.enabled)
            return
        const current = mainWindow.activeFocusItem
        if (current && current.activeFocusOnTab && current !== returnItem && !isInside(current))
            return
        if (returnItem.activeFocus)
            mainWindow.contentItem.forceActiveFocus()
        returnItem.forceActiveFocus(byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    Connections {
        target: root.contentLoader
        function onItemChanged() {
            if (!root.replacing)
                root.pageChanged()
        }
    }
    Connections {
        target: mainWindow
        function onActiveFocusItemChanged() {
            Qt.callLater(root.updateKeyboardInside)
        }
    }

    // Where the transfer and new-call pages put their numeric pad.
    Item {
        id: numericPadContainer

        objectName: "numericPadContainer"
        parent: root
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: childrenRect.height
        z: 2
    }
}
