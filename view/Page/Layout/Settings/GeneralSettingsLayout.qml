import QtQuick
import QtQuick as Quick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The General family: start at desktop login, privacy (storage state, crash-report note, privacy
// mode, call-history retention) and the local log actions. Switches and the retention choice
// mark the settings unsaved; the three log buttons act at once.
AbstractSettingsLayout {
    id: root

    width: parent ? parent.width : 0
    objectName: "generalSettingsLayout"
    contentModel: [
        {
            "title": Utils.textOr(qsTr("settings_system_title"), "settings_system_title", "System"),
            "subTitle": "",
            "contentComponent": systemComponent
        },
        {
            "title": Utils.textOr(qsTr("settings_security_title"), "settings_security_title", "Security / Encryption"),
            "subTitle": "",
            "contentComponent": privacyComponent
        },
        {
            "title": Utils.textOr(qsTr("settings_logs_title"), "settings_logs_title", "Logs"),
            "subTitle": "",
            "contentComponent": logsComponent
        }
    ]

    readonly property bool retentionLocked: SettingsCpp.lockedSettings.includes("callHistoryRetentionDays")

    onSave: SettingsCpp.save()
    onUndo: SettingsCpp.undo()

    // Answers every copy of the logs while the page exists, whoever asked for it.
    Connections {
        target: SettingsCpp

        function onLogsExportFinished(success: bool, path: string): void {
            if (success)
                UtilsCpp.showInformationPopup(Utils.textOr(qsTr("copied"), "copied", "Copied"),
                                              Utils.textOr(qsTr("settings_debug_copy_logs_done_message"),
                                                           "settings_debug_copy_logs_done_message",
                                                           "Debug logs copied to: %1").arg(path), true)
            else
                UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title",
                                                           "Error"),
                                              Utils.textOr(qsTr("settings_debug_copy_logs_error"), "settings_debug_copy_logs_error",
                                                           "Could not copy the logs. You can copy the log files directly from this folder: %1")
                                              .arg(SettingsCpp.logsFolder), false)
        }
    }
    Dialog {
        id: deleteLogsDialog

        objectName: "deleteLogsDialog"
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(278)
        text: Utils.textOr(qsTr("settings_debug_clean_logs_message"), "settings_debug_clean_logs_message",
                           "The debug traces will be deleted. Do you want to continue?")
        onAccepted: SettingsCpp.cleanLogs()
    }

    Component {
        id: systemComponent

        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(40)

            SwitchSetting {
                objectName: "autoStartSetting"
                locked: SettingsCpp.lockedSettings.includes("autoStart")
                titleText: Utils.textOr(qsTr("settings_advanced_auto_start_title"), "settings_advanced_auto_start_title",
                                        "Auto start %1").arg(applicationName)
                propertyName: "autoStart"
                propertyOwner: SettingsCpp
                Layout.fillWidth: true
            }
        }
    }
    Component {
        id: privacyComponent

        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(24)

            Text {
                objectName: "storageStateText"
                text: SettingsCpp.storageEncrypted ? qsTr("Local databases and logs are encrypted")
                                                   : qsTr("Encrypted storage is unavailable")
                font: Typography.p1
                color: DefaultStyle.textIvory ?? DefaultStyle.main2_900
                Layout.fillWidth: true
            }
            Text {
                objectName: "crashReportDisclosure"
                text: qsTr("Crash reports help the support team fix problems. They never include phone numbers, passwords or your contacts. They are off until you switch them on in Help > Privacy.")
                font: Typography.p1
                color: DefaultStyle.textSecondary
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
            }
            SwitchSetting {
                objectName: "privacyModeSetting"
                locked: SettingsCpp.lockedSettings.includes("privacyMode")
                titleText: qsTr("Privacy mode")
                subTitleText: qsTr("Hide telephone numbers except the last three digits.")
                propertyName: "privacyMode"
                propertyOwner: SettingsCpp
                Layout.fillWidth: true
            }
            Text {
                text: qsTr("Delete call history automatically")
                font: Typography.p2l
                color: DefaultStyle.textIvory ?? DefaultStyle.main2_900
                Layout.fillWidth: true
            }
            ComboBox {
                id: retentionBox

                objectName: "retentionComboBox"
                model: [
                    { "text": qsTr("Off") },
                    { "text": qsTr("After 1 day") },
                    { "text": qsTr("After 7 days") },
                    { "text": qsTr("After 30 days") }
                ]
                textRole: "text"
                accessibleLabel: qsTr("Call history retention") + (root.retentionLocked ? ", " + qsTranslate("LockedSettingNote", "Set by your administrator") : "")
                enabled: !root.retentionLocked
                Layout.fillWidth: true
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(49)
            }
            LockedSettingNote {
                visible: root.retentionLocked
                Layout.fillWidth: true
            }
            HistoryRetentionBinding {
                control: retentionBox
                days: SettingsCpp.callHistoryRetentionDays
                onSelected: value => SettingsCpp.callHistoryRetentionDays = value
            }
            Text {
                objectName: "retentionWarning"
                text: qsTr("Applies to all accounts in this local profile. Saving permanently deletes older calls; deleted history cannot be restored. Undo does not delete history.")
                font: Typography.p1
                color: DefaultStyle.textSecondary ?? DefaultStyle.main2_600
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
            }
        }
    }
    Component {
        id: logsComponent

        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(20)

            SwitchSetting {
                objectName: "logsEnabledSetting"
                locked: SettingsCpp.lockedSettings.includes("logsEnabled")
                titleText: Utils.textOr(qsTr("settings_debug_enable_logs_title"), "settings_debug_enable_logs_title",
                                        "Enable debug traces")
                propertyName: "logsEnabled"
                propertyOwner: SettingsCpp
                Layout.fillWidth: true
            }
            SwitchSetting {
                objectName: "fullLogsEnabledSetting"
                locked: SettingsCpp.lockedSettings.includes("fullLogsEnabled")
                titleText: Utils.textOr(qsTr("settings_debug_enable_full_logs_title"), "settings_debug_enable_full_logs_title",
                                        "Enable full logs")
                propertyName: "fullLogsEnabled"
                propertyOwner: SettingsCpp
                Layout.fillWidth: true
            }
            Flow {
                spacing: Utils.getSizeWithScreenRatio(20)
                layoutDirection: Qt.RightToLeft
                Layout.fillWidth: true

                MediumButton {
                    objectName: "copyLogsButton"
                    style: ButtonStyle.tertiary
                    text: Utils.textOr(qsTr("settings_debug_copy_logs_title"), "settings_debug_copy_logs_title",
                                       "Copy logs to Desktop (zip)")
                    enabled: SettingsCpp.logsEnabled || SettingsCpp.fullLogsEnabled
                    Accessible.name: text
                    onClicked: SettingsCpp.exportLogsToDesktop()
                }
                MediumButton {
                    objectName: "openLogsFolderButton"
                    style: ButtonStyle.tertiary
                    text: Utils.textOr(qsTr("settings_debug_open_logs_folder_title"), "settings_debug_open_logs_folder_title",
                                       "Open logs folder")
                    Accessible.name: text
                    onClicked: SettingsCpp.openLogsFolder()
                }
                MediumButton {
                    objectName: "deleteLogsButton"
                    style: ButtonStyle.tertiary
                    text: Utils.textOr(qsTr("settings_debug_delete_logs_title"), "settings_debug_delete_logs_title",
                                       "Delete debug traces")
                    Accessible.name: text
                    onClicked: deleteLogsDialog.open()
                }
            }
        }
    }
}
