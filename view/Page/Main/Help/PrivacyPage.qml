import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import ConstantsCpp
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// Help > Privacy: what crash reports contain, the only crash-report switch, diagnostics on
// request and the privacy policy. Both controls act only while the settings have no unsaved
// edits and no diagnostics request is pending; the switch saves at once.
ColumnLayout {
    id: root

    readonly property bool controlsFree: SettingsCpp.isSaved && !SupportDiagnostics.pending
    readonly property bool consentLocked: SettingsCpp.lockedSettings.includes("crashReporterEnabled")

    signal goBack()

    objectName: "privacyPage"
    spacing: Utils.getSizeWithScreenRatio(16)

    RowLayout {
        spacing: Utils.getSizeWithScreenRatio(8)
        Layout.fillWidth: true

        RoundButton {
            objectName: "privacyBackButton"
            style: ButtonStyle.noBackground
            icon.source: AppIcons.leftArrow
            icon.width: Utils.getSizeWithScreenRatio(24)
            icon.height: Utils.getSizeWithScreenRatio(24)
            focus: true
            Accessible.name: qsTr("Back to Help")
            onClicked: root.goBack()
        }
        Text {
            text: qsTr("Privacy")
            font: Typography.h2
            color: DefaultStyle.main2_700
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Control.ScrollView {
        id: scroll

        contentWidth: availableWidth
        clip: true
        Layout.fillWidth: true
        Layout.fillHeight: true
        Control.ScrollBar.horizontal.policy: Control.ScrollBar.AlwaysOff

        ColumnLayout {
            width: scroll.availableWidth
            spacing: Utils.getSizeWithScreenRatio(16)

            Text {
                objectName: "crashReportDisclosure"
                text: qsTr("Crash reports are off until you switch them on below. They help support locate and fix problems. A report contains the app version, your operating system, the build channel, error text and a technical snapshot of the crash. The snapshot keeps the memory of the part of the app that crashed so the fault can be located. Saved passwords and keys, phone numbers and long random codes are removed before sending. Other memory, file and folder names, contacts and logs are removed too. A snapshot that cannot be cleaned safely is not sent.")
                font: Typography.p1
                color: DefaultStyle.textSecondary
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
            }
            Switch {
                objectName: "crashReportSwitch"
                text: qsTr("Send crash reports")
                // Consent given but reporting not running is not shown as on.
                checked: SettingsCpp.crashReporterEnabled && !SettingsCpp.crashReportingFailed
                enabled: SettingsCpp.crashReportingAvailable && root.controlsFree && !root.consentLocked
                Accessible.name: text + (root.consentLocked ? ", " + qsTranslate("LockedSettingNote", "Set by your administrator") : "")
                onToggled: {
                    if (checked && SettingsCpp.crashReportingFailed) {
                        SettingsCpp.retryCrashReporting()
                        return
                    }
                    SettingsCpp.crashReporterEnabled = checked
                    SettingsCpp.save()
                }
            }
            Text {
                objectName: "crashReportFailed"
                visible: SettingsCpp.crashReportingFailed
                text: qsTr("Crash reports could not be started")
                font: Typography.p1
                color: DefaultStyle.danger_500_main
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
                Accessible.name: text
            }
            LockedSettingNote {
                visible: root.consentLocked
                Layout.fillWidth: true
            }
            Text {
                objectName: "reportingUnavailable"
                visible: !SettingsCpp.crashReportingAvailable
                text: qsTr("Crash reporting is unavailable in this build.")
                font: Typography.p1
                color: DefaultStyle.textSecondary
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
            }
            Text {
                text: qsTr("Send diagnostics shares a copy of the redacted logs with support. Processing the local queue does not confirm receipt. If the result is uncertain, sending again may create a duplicate.")
                font: Typography.p1
                color: DefaultStyle.textSecondary
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
            }
            MediumButton {
                objectName: "sendDiagnosticsButton"
                text: qsTr("Send diagnostics")
                style: ButtonStyle.main
                enabled: SettingsCpp.crashReportingAvailable && SettingsCpp.crashReporterEnabled && root.controlsFree
                Accessible.name: text
                onClicked: SupportDiagnostics.send()
            }
            Text {
                // Why the button is dim, before anyone presses it.
                objectName: "diagnosticsNeedsConsent"
                visible: SettingsCpp.crashReportingAvailable && !SettingsCpp.crashReporterEnabled
                text: qsTr("Switch on \u201cSend crash reports\u201d above to send diagnostics.")
                font: Typography.p1
                color: DefaultStyle.textSecondary
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
                Accessible.name: text
            }
            Text {
                objectName: "diagnosticsFeedback"
                text: SupportDiagnostics.feedback
                font: Typography.p1
                color: DefaultStyle.textIvory
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
                Accessible.name: text
            }
            MediumButton {
                objectName: "privacyPolicyButton"
                text: qsTr("Read the privacy policy")
                style: ButtonStyle.secondary
                Accessible.name: text
                onClicked: Qt.openUrlExternally(ConstantsCpp.PrivatePolicyUrl)
            }
        }
    }
}
