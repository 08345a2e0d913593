import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Control
import Qt5Compat.GraphicalEffects
import Tavrel
import SettingsCpp
import UtilsCpp
import AnnouncerCpp
import DtmfPadCpp
import CustomControls
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The in-call keypad: sends tones on the call by mouse, typing or paste, and shows every tone
// requested with its delivery state. It only asks and shows: the call sends, paces and keeps
// the history. Requests are refused here while the call cannot carry tones, and announced.
Control.Popup {
    id: mainItem

    property var call: null
    readonly property var callState: call && call.core ? call.core.state : TavrelEnums.CallState.Idle
    readonly property bool sendable: call !== null && call.core !== undefined && call.core.dtmfSendable === true
    readonly property var history: call && call.core ? call.core.dtmfHistory : []
    readonly property var failedKeys: history.filter(function (entry) { return entry.status === "failed" }).map(function (entry) { return entry.key })
    readonly property bool clearable: history.some(function (entry) { return entry.status !== "pending" })
    readonly property bool pausedLocally: callState === TavrelEnums.CallState.Paused || callState === TavrelEnums.CallState.Pausing
                                          || callState === TavrelEnums.CallState.Resuming
    readonly property string unavailableMessage: pausedLocally
        ? Utils.textOr(qsTr("dtmf_pad_call_paused_message"), "dtmf_pad_call_paused_message", "Call on hold: resume the call to send tones")
        : callState === TavrelEnums.CallState.PausedByRemote
          ? Utils.textOr(qsTr("dtmf_pad_call_paused_by_remote_message"), "dtmf_pad_call_paused_by_remote_message", "The other party put the call on hold: tones cannot be sent")
          : Utils.textOr(qsTr("dtmf_pad_waiting_media_message"), "dtmf_pad_waiting_media_message", "Tones not available yet")
    readonly property string keys: "123456789*0#"
    property real arrowSize: Utils.getSizeWithScreenRatio(14)
    property bool restoreFocusOnClose: false

    function keyName(key: string): string {
        if (key === "*")
            return Utils.textOr(qsTr("dtmf_pad_key_star"), "dtmf_pad_key_star", "star")
        if (key === "#")
            return Utils.textOr(qsTr("dtmf_pad_key_hash"), "dtmf_pad_key_hash", "hash")
        return key
    }
    function historyHtml(): string {
        return DtmfPadCpp.historyHtml(history, SettingsCpp.privacyMode, DefaultStyle.keypad_text,
                                      DefaultStyle.keypad_text_muted, DefaultStyle.danger_500_main)
    }
    function focusReason(): int {
        return FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason : Qt.OtherFocusReason
    }
    function send(text: string): void {
        if (!call || !call.core || text.length === 0)
            return
        if (!sendable) {
            AnnouncerCpp.announce(unavailableBanner, unavailableMessage, AnnouncerCpp.Assertive)
            return
        }
        call.core.lSendDtmf(text)
    }
    // A paste goes whole or not at all: a long one would send a part of a number.
    function paste(): void {
        const tones = DtmfPadCpp.toneText(UtilsCpp.getClipboardText())
        if (tones.length === 0 || !call || !call.core)
            return
        if (!DtmfPadCpp.pasteFits(tones)) {
            AnnouncerCpp.announce(unavailableBanner, Utils.textOr(qsTr("dtmf_pad_paste_too_long_message"), "dtmf_pad_paste_too_long_message",
                                                                  "Paste refused: at most %1 tones at a time").arg(DtmfPadCpp.maxPasteTones),
                                  AnnouncerCpp.Assertive)
            return
        }
        send(tones)
    }
    function keyButton(key: string): var {
        const index = keys.indexOf(key)
        return index >= 0 ? keyRepeater.itemAt(index) : null
    }
    function pressKey(key: string): void {
        const button = keyButton(key)
        if (button && sendable)
            button.flash()
        send(key)
    }
    function focusDefaultItem(reason: int): void {
        const target = sendable ? keyRepeater.itemAt(0) : resumeButton.visible ? resumeButton : closeButton
        if (target)
            target.forceActiveFocus(reason)
    }
    function focusIsInside(): bool {
        const window = content.Window.window
        const focused = window ? window.activeFocusItem : null
        return focused !== null && focused !== content && Utils.isDescendant(focused, content)
    }

    modal: false
    dim: false
    focus: true
    closePolicy: Control.Popup.CloseOnEscape
    width: Utils.getSizeWithScreenRatio(300)
    padding: 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: -height - arrowSize - 4

    // Read before the popup takes the focus itself, which would hide how it was opened.
    property bool openedByKeyboard: false
    onAboutToShow: openedByKeyboard = FocusNavigator.doesLastFocusWasKeyboard()
    onOpened: focusDefaultItem(openedByKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    onAboutToHide: restoreFocusOnClose = focusIsInside()
    onClosed: {
        if (restoreFocusOnClose && parent && parent.visible && parent.enabled) {
            restoreFocusOnClose = false
            parent.forceActiveFocus(focusReason())
        }
    }
    onSendableChanged: {
        if (!visible)
            return
        if (!sendable)
            AnnouncerCpp.announce(unavailableBanner, unavailableMessage, AnnouncerCpp.Polite)
        if (focusIsInside())
            Qt.callLater(function () {
                const focused = content.Window.window ? content.Window.window.activeFocusItem : null
                if (focused && (!focused.enabled || !focused.activeFocusOnTab))
                    mainItem.focusDefaultItem(mainItem.focusReason())
            })
    }

    background: Item {
        Rectangle {
            id: panelFill
            anchors.fill: parent
            color: DefaultStyle.keypad_surface
            border.color: DefaultStyle.keypad_border
            border.width: 1
            radius: Utils.getSizeWithScreenRatio(20)
        }
        DropShadow {
            anchors.fill: panelFill
            source: panelFill
            color: DefaultStyle.grey_1000
            opacity: 0.4
            radius: 8
            samples: 17
            verticalOffset: 4
            z: -2
        }
        Rectangle {
            objectName: "dtmfPadArrow"
            width: mainItem.arrowSize
            height: mainItem.arrowSize
            rotation: 45
            z: -1
            x: (parent.width - width) / 2
            y: parent.height - height / 2 - 1
            color: DefaultStyle.keypad_surface
            border.color: DefaultStyle.keypad_border
            border.width: 1
        }
        Rectangle {
            width: mainItem.arrowSize * Math.SQRT2 - 4
            height: mainItem.arrowSize
            x: (parent.width - width) / 2
            y: parent.height - height
            color: DefaultStyle.keypad_surface
        }
    }

    contentItem: FocusScope {
        id: content
        objectName: "dtmfPadPanel"
        implicitHeight: column.implicitHeight
        Accessible.role: Accessible.Dialog
        Accessible.name: Utils.textOr(qsTr("call_action_show_dialer"), "call_action_show_dialer", "Numeric pad")
        Accessible.description: subtitle.text

        Keys.onPressed: function (event) {
            if (event.matches(StandardKey.Paste)) {
                mainItem.paste()
                event.accepted = true
                return
            }
            if (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier | Qt.AltModifier))
                return
            if (event.isAutoRepeat || event.text.length !== 1 || !DtmfPadCpp.isTone(event.text))
                return
            mainItem.pressKey(event.text)
            event.accepted = true
        }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            RowLayout {
                Layout.topMargin: Utils.getSizeWithScreenRatio(16)
                Layout.leftMargin: Utils.getSizeWithScreenRatio(20)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(12)
                Layout.bottomMargin: Utils.getSizeWithScreenRatio(12)
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Utils.getSizeWithScreenRatio(4)
                    Text {
                        text: Utils.textOr(qsTr("call_action_show_dialer"), "call_action_show_dialer", "Numeric pad")
                        color: DefaultStyle.keypad_text
                        font: Typography.h4
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        id: subtitle
                        objectName: "dtmfPadSubtitle"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: mainItem.call && mainItem.call.core
                              ? UtilsCpp.maskPhone(Utils.textOr(qsTr("dtmf_pad_subtitle"), "dtmf_pad_subtitle", "Tones sent to %1").arg(mainItem.call.core.remoteName),
                                                   SettingsCpp.privacyMode)
                              : ""
                        color: DefaultStyle.keypad_text_muted
                        font.family: DefaultStyle.defaultFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(12)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Button {
                    id: closeButton
                    objectName: "dtmfPadCloseButton"
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
                    radius: Utils.getSizeWithScreenRatio(16)
                    padding: 0
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.keypadClose
                    icon.width: Utils.getSizeWithScreenRatio(20)
                    icon.height: Utils.getSizeWithScreenRatio(20)
                    contentImageColor: DefaultStyle.keypad_icon
                    hoveredImageColor: DefaultStyle.keypad_text
                    pressedImageColor: DefaultStyle.keypad_text
                    // The accent ring: black on the panel's near-black would not show.
                    keyboardFocusedBorderColor: DefaultStyle.focusRingColor
                    Accessible.name: Utils.textOr(qsTr("close_numeric_pad_accessible_name"), "close_numeric_pad_accessible_name", "Close numeric pad")
                    onClicked: mainItem.close()
                }
            }
            Rectangle {
                id: historyField
                objectName: "dtmfHistoryField"
                Layout.fillWidth: true
                Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(52)
                radius: height / 2
                color: DefaultStyle.keypad_field
                border.color: sentText.activeFocus ? DefaultStyle.keypad_text : DefaultStyle.keypad_border
                border.width: sentText.activeFocus && sentText.keyboardFocus ? 2 : 1
                Item {
                    id: viewport
                    clip: true
                    height: Utils.getSizeWithScreenRatio(28)
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: Utils.getSizeWithScreenRatio(20)
                    anchors.right: clearButton.visible ? clearButton.left : parent.right
                    anchors.rightMargin: clearButton.visible ? Utils.getSizeWithScreenRatio(8) : Utils.getSizeWithScreenRatio(20)
                    Text {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        visible: mainItem.history.length === 0
                        text: Utils.textOr(qsTr("dtmf_pad_placeholder"), "dtmf_pad_placeholder", "Dial a code…")
                        color: DefaultStyle.keypad_text_muted
                        font.family: DefaultStyle.defaultFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(14)
                        Accessible.ignored: true
                    }
                    TextEdit {
                        id: sentText
                        objectName: "dtmfHistoryText"
                        // Read from the start: the attached object sees focus events only once it exists.
                        readonly property bool keyboardFocus: FocusHelper.keyboardFocus
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(implicitWidth, 4)
                        // The only rich text of the view, made of tone characters alone.
                        textFormat: TextEdit.RichText
                        text: mainItem.historyHtml()
                        readOnly: true
                        selectByMouse: true
                        selectByKeyboard: true
                        persistentSelection: true
                        activeFocusOnTab: true
                        cursorVisible: false
                        cursorDelegate: Item {}
                        wrapMode: TextEdit.NoWrap
                        color: DefaultStyle.keypad_text
                        selectionColor: DefaultStyle.main1_500_main
                        selectedTextColor: DefaultStyle.grey_0
                        font.family: DefaultStyle.monoFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(22)
                        font.letterSpacing: 2
                        Accessible.role: Accessible.EditableText
                        Accessible.name: Utils.textOr(qsTr("dtmf_pad_field_accessible_name"), "dtmf_pad_field_accessible_name", "Sent tones")
                        Accessible.description: mainItem.failedKeys.length > 0
                            ? Utils.textOr(qsTr("dtmf_pad_failed_accessible_description"), "dtmf_pad_failed_accessible_description", "Not transmitted: %1")
                              .arg(mainItem.failedKeys.map(function (key) { return mainItem.keyName(key) }).join(", "))
                            : ""
                    }
                }
                Button {
                    id: clearButton
                    objectName: "dtmfClearButton"
                    visible: mainItem.clearable
                    width: Utils.getSizeWithScreenRatio(32)
                    height: Utils.getSizeWithScreenRatio(32)
                    anchors.right: parent.right
                    anchors.rightMargin: Utils.getSizeWithScreenRatio(12)
                    anchors.verticalCenter: parent.verticalCenter
                    radius: Utils.getSizeWithScreenRatio(16)
                    padding: 0
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.closeX
                    icon.width: Utils.getSizeWithScreenRatio(18)
                    icon.height: Utils.getSizeWithScreenRatio(18)
                    contentImageColor: DefaultStyle.keypad_icon
                    hoveredImageColor: DefaultStyle.keypad_text
                    pressedImageColor: DefaultStyle.keypad_text
                    keyboardFocusedBorderColor: DefaultStyle.focusRingColor
                    Accessible.name: Utils.textOr(qsTr("dtmf_pad_clear_accessible_name"), "dtmf_pad_clear_accessible_name", "Clear displayed tones")
                    onClicked: {
                        const hadFocus = activeFocus
                        if (mainItem.call && mainItem.call.core)
                            mainItem.call.core.clearDtmfHistory()
                        if (hadFocus)
                            sentText.forceActiveFocus(mainItem.focusReason())
                    }
                }
            }
            Text {
                objectName: "dtmfFailedLegend"
                Layout.fillWidth: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(8)
                Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
                visible: mainItem.failedKeys.length > 0
                wrapMode: Text.WordWrap
                text: Utils.textOr(qsTr("dtmf_pad_failed_legend"), "dtmf_pad_failed_legend", "Digits struck through in red were not transmitted.")
                color: DefaultStyle.danger_500_main
                font.family: DefaultStyle.defaultFont
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                id: unavailableBanner
                objectName: "dtmfUnavailableBanner"
                Layout.fillWidth: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(8)
                Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
                spacing: Utils.getSizeWithScreenRatio(10)
                visible: !mainItem.sendable && (mainItem.pausedLocally || mainItem.callState === TavrelEnums.CallState.PausedByRemote)
                Text {
                    objectName: "dtmfUnavailableText"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: mainItem.unavailableMessage
                    color: DefaultStyle.main2_600
                    font.family: DefaultStyle.defaultFont
                    font.pixelSize: Utils.getSizeWithScreenRatio(12)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                SmallButton {
                    id: resumeButton
                    objectName: "dtmfResumeButton"
                    visible: mainItem.callState === TavrelEnums.CallState.Paused
                    style: ButtonStyle.main
                    text: Utils.textOr(qsTr("dtmf_pad_resume_button"), "dtmf_pad_resume_button", "Resume")
                    Accessible.name: Utils.textOr(qsTr("call_action_resume_call"), "call_action_resume_call", "Resume call")
                    onClicked: if (mainItem.call && mainItem.call.core) mainItem.call.core.lSetPaused(false)
                }
            }
            GridLayout {
                objectName: "dtmfKeyGrid"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Utils.getSizeWithScreenRatio(16)
                Layout.bottomMargin: Utils.getSizeWithScreenRatio(8)
                columns: 3
                rowSpacing: Utils.getSizeWithScreenRatio(12)
                columnSpacing: Utils.getSizeWithScreenRatio(26)
                Repeater {
                    id: keyRepeater
                    model: 12
                    delegate: Button {
                        id: keyButton
                        required property int index
                        readonly property string key: mainItem.keys.charAt(index)
                        property bool flashed: false
                        function flash(): void {
                            flashed = true
                            flashTimer.restart()
                        }
                        objectName: "numericPadKey" + key
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(64)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(64)
                        radius: height / 2
                        enabled: mainItem.sendable
                        style: ButtonStyle.numericPadDark
                        borderColor: pressed || flashed ? DefaultStyle.main1_500_main : "transparent"
                        borderWidth: pressed || flashed ? 2 : 1
                        disabledFilterColor: DefaultStyle.keypad_surface
                        Accessible.name: mainItem.keyName(key)
                        contentItem: Text {
                            text: keyButton.key
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: DefaultStyle.keypad_text
                            font.family: DefaultStyle.monoFont
                            font.pixelSize: Utils.getSizeWithScreenRatio(24)
                            font.weight: Font.DemiBold
                            Accessible.ignored: true
                        }
                        Keys.onLeftPressed: keyRepeater.itemAt((index + 11) % 12).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onRightPressed: keyRepeater.itemAt((index + 1) % 12).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onUpPressed: keyRepeater.itemAt((index + 9) % 12).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onDownPressed: keyRepeater.itemAt((index + 3) % 12).forceActiveFocus(Qt.TabFocusReason)
                        onClicked: mainItem.send(key)
                        Timer {
                            id: flashTimer
                            interval: 250
                            onTriggered: keyButton.flashed = false
                        }
                    }
                }
            }
            Text {
                objectName: "dtmfKeyboardHint"
                Layout.fillWidth: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(10)
                Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
                Layout.bottomMargin: Utils.getSizeWithScreenRatio(16)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: mainItem.sendable ? Utils.textOr(qsTr("dtmf_pad_keyboard_hint"), "dtmf_pad_keyboard_hint", "Keyboard active · Esc to close")
                                        : Utils.textOr(qsTr("dtmf_pad_keyboard_inactive_hint"), "dtmf_pad_keyboard_inactive_hint", "Keyboard inactive · Esc to close")
                color: DefaultStyle.keypad_text_muted
                font.family: DefaultStyle.defaultFont
                font.pixelSize: Utils.getSizeWithScreenRatio(11)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
