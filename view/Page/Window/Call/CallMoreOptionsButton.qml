import QtQuick
import QtQuick.Layouts
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The dock's last connected-call control: a menu of the call options without a button of their
// own (conference layout, full screen, recording, speaker mute, device settings).
PopupButton {
    id: root

    readonly property var callCore: mainWindow.callCore

    function openPage(component: var): void {
        mainWindow.rightPanel.visible = true
        mainWindow.rightPanel.replace(component)
        close()
    }

    objectName: "callMoreOptionsButton"
    style: ButtonStyle.checkable
    popUpTitle: Utils.textOr(qsTr("call_more_options_hint"), "call_more_options_hint", "More options…")
    ToolTip.text: popUpTitle
    implicitWidth: Utils.getSizeWithScreenRatio(48)
    implicitHeight: Utils.getSizeWithScreenRatio(48)
    Layout.preferredWidth: Utils.getSizeWithScreenRatio(48)
    Layout.preferredHeight: Utils.getSizeWithScreenRatio(48)
    radius: Utils.getSizeWithScreenRatio(8)
    popup.topPadding: Utils.getSizeWithScreenRatio(14)
    popup.bottomPadding: Utils.getSizeWithScreenRatio(14)
    popup.leftPadding: Utils.getSizeWithScreenRatio(10)
    popup.rightPadding: Utils.getSizeWithScreenRatio(10)

    // The look of the dock's checkable controls beside it, checked while the menu is open.
    background: Rectangle {
        radius: Utils.getSizeWithScreenRatio(8)
        color: root.checked ? DefaultStyle.main1_100 : root.hovered ? DefaultStyle.surfaceHover : DefaultStyle.surfaceControl
        border.color: root.keyboardFocus ? root.keyboardFocusedBorderColor : root.checked ? DefaultStyle.accent : DefaultStyle.borderDefault
        border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : 1
    }

    Connections {
        target: root.popup
        function onOpened() {
            root.popup.y = -(root.popup.height + root.popup.padding)
        }
    }

    Text {
        anchors.top: parent.bottom
        anchors.topMargin: Utils.getSizeWithScreenRatio(3)
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("More")
        color: DefaultStyle.textSecondary
        font.pixelSize: Utils.getSizeWithScreenRatio(10)
        wrapMode: Text.NoWrap
        Accessible.ignored: true
    }

    popup.contentItem: ColumnLayout {
        id: optionsList

        objectName: "optionsList"
        spacing: Utils.getSizeWithScreenRatio(4)

        IconLabelButton {
            objectName: "changeLayoutEntry"
            Layout.fillWidth: true
            visible: !!mainWindow.conference && !mainWindow.isLocalConference
            style: ButtonStyle.noBackground
            icon.source: AppIcons.layout
            icon.width: Utils.getSizeWithScreenRatio(22)
            icon.height: Utils.getSizeWithScreenRatio(22)
            text: Utils.textOr(qsTr("call_action_change_conference_layout"), "call_action_change_conference_layout", "Change layout")
            Accessible.name: text
            KeyNavigation.up: root.getPreviousItem(0)
            KeyNavigation.down: root.getNextItem(0)
            onClicked: root.openPage(mainWindow.changeLayoutPanel)
        }
        IconLabelButton {
            objectName: "fullScreenEntry"
            Layout.fillWidth: true
            style: ButtonStyle.noBackground
            checkable: true
            checked: mainWindow.visibility === Window.FullScreen
            icon.source: AppIcons.fullscreen
            icon.width: Utils.getSizeWithScreenRatio(22)
            icon.height: Utils.getSizeWithScreenRatio(22)
            text: Utils.textOr(qsTr("call_action_full_screen"), "call_action_full_screen", "Full screen mode")
            Accessible.name: text
            KeyNavigation.up: root.getPreviousItem(1)
            KeyNavigation.down: root.getNextItem(1)
            onToggled: {
                if (checked)
                    mainWindow.showFullScreen()
                else
                    mainWindow.showNormal()
                root.close()
            }
        }
        IconLabelButton {
            readonly property bool recording: root.callCore !== null && root.callCore.recording === true
            readonly property color tint: recording ? DefaultStyle.danger_500_main : DefaultStyle.textIvory

            objectName: "recordEntry"
            Layout.fillWidth: true
            visible: mainWindow.call !== null && !mainWindow.conference && !SettingsCpp.disableCallRecordings
            enabled: root.callCore !== null && root.callCore.recordable === true
            style: ButtonStyle.noBackground
            checkable: true
            checked: recording
            icon.source: AppIcons.recordFill
            icon.width: Utils.getSizeWithScreenRatio(22)
            icon.height: Utils.getSizeWithScreenRatio(22)
            contentImageColor: tint
            hoveredImageColor: tint
            textColor: tint
            hoveredTextColor: tint
            text: recording ? Utils.textOr(qsTr("call_action_stop_recording"), "call_action_stop_recording", "End recording")
                            : Utils.textOr(qsTr("call_action_record"), "call_action_record", "Record call")
            Accessible.name: text
            KeyNavigation.up: root.getPreviousItem(2)
            KeyNavigation.down: root.getNextItem(2)
            onToggled: {
                if (!root.callCore)
                    return
                if (root.callCore.recording)
                    root.callCore.lStopRecording()
                else
                    root.callCore.lStartRecording()
            }
        }
        IconLabelButton {
            // Its checked flag is its own: bound to the call, a change from the call would send
            // a request of its own.
            readonly property bool speakerMuted: !root.callCore || root.callCore.speakerMuted === true
            readonly property color tint: root.callCore && root.callCore.speakerMuted ? DefaultStyle.danger_500_main : DefaultStyle.textIvory

            objectName: "speakerEntry"
            Layout.fillWidth: true
            style: ButtonStyle.noBackground
            checkable: true
            icon.source: speakerMuted ? AppIcons.speakerSlash : AppIcons.speaker
            icon.width: Utils.getSizeWithScreenRatio(22)
            icon.height: Utils.getSizeWithScreenRatio(22)
            contentImageColor: tint
            hoveredImageColor: tint
            textColor: tint
            hoveredTextColor: tint
            text: root.callCore && root.callCore.speakerMuted
                  ? Utils.textOr(qsTr("call_activate_speaker_hint"), "call_activate_speaker_hint", "Activate speaker")
                  : Utils.textOr(qsTr("call_deactivate_speaker_hint"), "call_deactivate_speaker_hint", "Mute speaker")
            Accessible.name: text
            KeyNavigation.up: root.getPreviousItem(3)
            KeyNavigation.down: root.getNextItem(3)
            onCheckedChanged: {
                if (root.callCore)
                    root.callCore.lSetSpeakerMuted(!root.callCore.speakerMuted)
            }
        }
        IconLabelButton {
            objectName: "settingsEntry"
            Layout.fillWidth: true
            style: ButtonStyle.noBackground
            icon.source: AppIcons.settings
            icon.width: Utils.getSizeWithScreenRatio(22)
            icon.height: Utils.getSizeWithScreenRatio(22)
            text: Utils.textOr(qsTr("call_action_go_to_settings"), "call_action_go_to_settings", "Settings")
            Accessible.name: text
            KeyNavigation.up: root.getPreviousItem(4)
            KeyNavigation.down: root.getNextItem(4)
            onClicked: root.openPage(mainWindow.settingsPanel)
        }
    }
}
