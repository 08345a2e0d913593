import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// A round menu button that opens and closes an anchored popup kept inside the window; the focus
// moves into the popup when it opens and back to the button when it closes.
Button {
    id: root

    property alias popup: popupItem
    property alias popupBackgroundColor: popupBackground.color
    property string popUpTitle: ""
    property int popupY: Math.trunc(height)
    property bool openedWithKeyboard: false
    property bool restoreFocusOnClose: false
    property bool restoreWithKeyboard: false
    property bool toggledByPress: false

    style: ButtonStyle.popupButton
    checked: popupItem.visible
    shadowEnabled: (activeFocus && !keyboardFocus) || hovered
    backgroundColor: popupItem.visible ? pressedColor : hovered || activeFocus ? hoveredColor : color
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    icon.source: AppIcons.verticalDots
    icon.width: Utils.getSizeWithScreenRatio(24)
    icon.height: Utils.getSizeWithScreenRatio(24)
    implicitWidth: Utils.getSizeWithScreenRatio(30)
    implicitHeight: Utils.getSizeWithScreenRatio(30)

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: popUpTitle !== "" ? popUpTitle : defaultAccessibleName()
    Accessible.onPressAction: accessiblePressAction()

    function defaultAccessibleName(): string {
        const text = qsTr("popup_button_default_accessible_name")
        return text === "popup_button_default_accessible_name" ? "More options" : text
    }
    function open(): void {
        popupItem.open()
    }
    function close(): void {
        popupItem.close()
    }
    function togglePopup(): void {
        if (popupItem.visible)
            popupItem.close()
        else
            popupItem.open()
    }
    function accessiblePressAction(): void {
        openedWithKeyboard = true
        togglePopup()
    }
    function isFocusable(item: Item): bool {
        return item.activeFocusOnTab
    }
    function firstFocusableItem(item: Item): Item {
        if (!item || !item.visible || !item.enabled)
            return null
        if (item.activeFocusOnTab)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = firstFocusableItem(item.children[i])
            if (found)
                return found
        }
        return null
    }
    function hasFocusableChild(content: Item): bool {
        for (let i = 0; i < content.children.length; ++i) {
            if (content.children[i].activeFocusOnTab)
                return true
        }
        return false
    }
    function menuList(): Item {
        const content = popupItem.contentItem
        if (!content)
            return null
        return content instanceof FocusScope && content.children.length > 0 ? content.children[0] : content
    }
    function hasVisibleChild(content: Item): bool {
        for (let i = 0; i < content.children.length; ++i) {
            if (content.children[i].visible)
                return true
        }
        return false
    }
    function qualifies(item: Item): bool {
        return item.visible && item.activeFocusOnTab
    }
    function _getNextItem(content: Item, index: int): Item {
        if (!content || !hasVisibleChild(content) || !hasFocusableChild(content))
            return null
        const kids = content.children
        for (let i = index + 1; i < kids.length; ++i) {
            if (qualifies(kids[i]))
                return kids[i]
        }
        for (let j = 0; j < kids.length; ++j) {
            if (qualifies(kids[j]))
                return kids[j]
        }
        return null
    }
    function _getPreviousItem(content: Item, index: int): Item {
        if (!content || !content.visible || !hasVisibleChild(content) || !hasFocusableChild(content))
            return null
        const kids = content.children
        for (let i = Math.min(index - 1, kids.length - 1); i >= 0; --i) {
            if (qualifies(kids[i]))
                return kids[i]
        }
        for (let j = kids.length - 1; j >= 0; --j) {
            if (qualifies(kids[j]))
                return kids[j]
        }
        return null
    }
    function getNextItem(index: int): Item {
        return _getNextItem(menuList(), index)
    }
    function getPreviousItem(index: int): Item {
        return _getPreviousItem(menuList(), index)
    }
    function focusFirstItem(): void {
        const reason = openedWithKeyboard ? Qt.TabFocusReason : Qt.MouseFocusReason
        openedWithKeyboard = false
        if (!popupItem.visible)
            return
        const focused = root.Window.activeFocusItem
        if (focused && popupItem.contentItem && (focused === popupItem.contentItem || Utils.isDescendant(focused, popupItem.contentItem)))
            return
        const item = firstFocusableItem(popupItem.contentItem)
        if (item)
            item.forceActiveFocus(reason)
    }
    function focusIsInPopup(): bool {
        const focused = root.Window.activeFocusItem
        const content = popupItem.contentItem
        return !!focused && !!content && (focused === content || Utils.isDescendant(focused, content) || Utils.isDescendant(focused, popupItem.background))
    }

    onPressed: {
        openedWithKeyboard = false
        toggledByPress = true
        togglePopup()
    }
    onPressedChanged: {
        if (!pressed)
            Qt.callLater(function () {
                root.toggledByPress = false
            })
    }
    onClicked: {
        if (toggledByPress)
            return
        openedWithKeyboard = true
        togglePopup()
    }

    Keys.onPressed: event => {
        const key = event.key
        if (popupItem.visible) {
            if (key === Qt.Key_Escape || key === Qt.Key_Left || key === Qt.Key_Space || key === Qt.Key_Enter || key === Qt.Key_Return) {
                popupItem.close()
                root.forceActiveFocus(Qt.TabFocusReason)
                event.accepted = true
            } else if (key === Qt.Key_Up) {
                const previous = getPreviousItem(0)
                if (previous) {
                    previous.forceActiveFocus(Qt.TabFocusReason)
                    event.accepted = true
                }
            } else if (key === Qt.Key_Tab || key === Qt.Key_Down) {
                const next = getNextItem(-1)
                if (next) {
                    next.forceActiveFocus(Qt.BacktabFocusReason)
                    event.accepted = true
                }
            }
        } else if (key === Qt.Key_Space || key === Qt.Key_Enter || key === Qt.Key_Return) {
            openedWithKeyboard = true
            popupItem.open()
            event.accepted = true
        }
    }

    background: Item {
        Rectangle {
            id: buttonBackground
            objectName: "fill"
            anchors.fill: parent
            color: root.backgroundColor
            radius: Utils.getSizeWithScreenRatio(40)
            border.color: root.keyboardFocus ? root.keyboardFocusedBorderColor : root.borderColor
            border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
            // Nothing to draw (at rest, flat): hidden, as the buttons' fills are.
            visible: color.a > 0 || (border.width > 0 && border.color.a > 0)
        }
        // Made only while shown, as the buttons' shadows are.
        ShadowLoader {
            objectName: "shadow"
            anchors.fill: buttonBackground
            active: root.shadowEnabled
            visible: root.shadowEnabled
            opacity: root.shadowEnabled ? 0.5 : 0
            shadowSource: buttonBackground
            shadowColor: DefaultStyle.grey_1000
            shadowRadius: 4
            shadowSamples: 9
        }
    }
    contentItem: EffectImage {
        imageSource: root.icon.source
        imageWidth: root.icon.width
        imageHeight: root.icon.height
        colorizationColor: root.contentImageColor
    }

    Control.Popup {
        id: popupItem
        objectName: "popup"
        parent: root
        x: 0
        y: root.popupY
        visible: false
        focus: false
        modal: false
        closePolicy: Control.Popup.CloseOnPressOutsideParent | Control.Popup.CloseOnPressOutside | Control.Popup.CloseOnEscape
        padding: Utils.getSizeWithScreenRatio(10)

        function updatePosition(): void {
            if (!visible)
                return
            const window = root.Window.window
            if (!window)
                return
            // The size the popup asks for: one that does not fit where it was is shrunk to the
            // window's edge by the popup itself, and its content would spill out of it.
            const h = Math.max(height, implicitHeight) + padding
            const w = Math.max(width, implicitWidth) + padding
            const origin = window.contentItem ? window.contentItem.mapToItem(root, 0, 0) : Qt.point(0, 0)
            let py = Math.max(Math.min(origin.y + window.height - h, root.popupY), origin.y)
            let px = Math.max(Math.min(origin.x + window.width - w, 0), origin.x)
            if (py < root.height && py + h > 0)
                px += root.width
            const inWindow = root.mapToItem(window.contentItem, px, py)
            if (inWindow.x + w >= window.width)
                px = -w
            x = px
            y = py
        }
        function schedulePlacement(): void {
            Qt.callLater(popupItem.updatePosition)
        }

        onVisibleChanged: schedulePlacement()
        onWidthChanged: schedulePlacement()
        onHeightChanged: schedulePlacement()
        onImplicitWidthChanged: schedulePlacement()
        onImplicitHeightChanged: schedulePlacement()
        onOpened: Qt.callLater(root.focusFirstItem)
        onAboutToHide: {
            root.restoreFocusOnClose = root.focusIsInPopup()
            const focused = root.Window.activeFocusItem
            if (focused && focused.keyboardFocus !== undefined)
                root.restoreWithKeyboard = focused.keyboardFocus
            else
                root.restoreWithKeyboard = typeof FocusNavigator !== "undefined" && FocusNavigator.doesLastFocusWasKeyboard()
        }
        onClosed: {
            if (!root.restoreFocusOnClose)
                return
            root.restoreFocusOnClose = false
            if (!root.visible || !root.enabled)
                return
            if (root.activeFocus)
                root.focus = false
            root.forceActiveFocus(root.restoreWithKeyboard ? Qt.TabFocusReason : Qt.MouseFocusReason)
        }

        Connections {
            target: root.Window.window
            function onWidthChanged() {
                popupItem.schedulePlacement()
            }
            function onHeightChanged() {
                popupItem.schedulePlacement()
            }
        }

        background: Item {
            // The shadow draws only the blurred shape, not its source: laid over the card it
            // would grey it, so it goes first and the card covers it.
            ShadowLoader {
                objectName: "popupShadow"
                anchors.fill: popupBackground
                active: popupItem.visible
                opacity: 0.4
                shadowSource: popupBackground
                shadowColor: DefaultStyle.grey_1000
                shadowRadius: 4
                shadowSamples: 9
            }
            Rectangle {
                id: popupBackground
                objectName: "popupBackground"
                anchors.fill: parent
                color: DefaultStyle.surfaceCard
                border.color: DefaultStyle.borderDefault
                border.width: DefaultStyle.hairlineWidth
                radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)
            }
            // Presses on the popup's margin never reach what lies under it.
            MouseArea {
                anchors.fill: parent
            }
        }
    }
}
