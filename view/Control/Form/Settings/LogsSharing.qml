import QtQuick
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// "Send logs to support": nothing is uploaded. The settings object answers that the logs were
// not delivered; the answer is shown with the log folder and the redacted logs are copied to the
// desktop as one archive for the user to pass on. Lives as long as the Help page.
Item {
    id: root

    property string logsUrl: ""

    function sendLogs(): void {
        UtilsCpp.getMainWindow().showLoadingPopup(Utils.textOr(qsTr("settings_debug_share_logs_loading_message"),
                                                               "settings_debug_share_logs_loading_message",
                                                               "Uploading traces..."), false)
        SettingsCpp.sendLogs()
    }
    function sendByEmail(): void {
        const subject = Utils.textOr(qsTr("debug_settings_trace"), "debug_settings_trace", "%1 traces").arg(applicationName)
        const link = "mailto:" + encodeURIComponent(SettingsCpp.logsEmail) + "?subject=" + encodeURIComponent(subject)
                   + "&body=" + encodeURIComponent(logsUrl)
        if (!Qt.openUrlExternally(link))
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                          Utils.textOr(qsTr("information_popup_email_sharing_failed"),
                                                       "information_popup_email_sharing_failed",
                                                       "Email sharing failed. Please send the %1 link directly to %2.")
                                          .arg(logsUrl).arg(SettingsCpp.logsEmail), false)
    }

    Connections {
        target: SettingsCpp

        function onLogsUploadTerminated(status: bool, url: string): void {
            UtilsCpp.getMainWindow().closeLoadingPopup()
            if (status) {
                root.logsUrl = url
                shareDialog.open()
                return
            }
            const folderText = Utils.textOr(qsTr("settings_debug_share_logs_error"), "settings_debug_share_logs_error",
                                            "Uploading traces failed. You can share trace files directly from the following directory: %1")
                               .arg(SettingsCpp.logsFolder)
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                          (url !== "" ? url + "\n" : "") + folderText, false)
            SettingsCpp.exportLogsToDesktop()
        }
        function onLogsExportFinished(success: bool, path: string): void {
            if (success)
                UtilsCpp.showInformationPopup(qsTr("Copied"),
                                              qsTr("The logs were copied to: %1. Attach that file to an email to support.").arg(path),
                                              true)
            else
                UtilsCpp.showInformationPopup(qsTr("Something went wrong"),
                                              qsTr("The logs could not be copied. You can copy them yourself from this folder: %1")
                                              .arg(SettingsCpp.logsFolder), false)
        }
    }
    Dialog {
        id: shareDialog

        objectName: "shareLogsDialog"
        anchors.centerIn: parent
        text: Utils.textOr(qsTr("settings_debug_share_logs_message"), "settings_debug_share_logs_message",
                           "The debug logs have been uploaded. How do you want to share the link?")
        buttons: [
            BigButton {
                style: ButtonStyle.main
                text: Utils.textOr(qsTr("settings_debug_clipboard"), "settings_debug_clipboard", "Clipboard")
                onClicked: {
                    shareDialog.close()
                    UtilsCpp.copyToClipboard(root.logsUrl)
                }
            },
            BigButton {
                style: ButtonStyle.main
                text: Utils.textOr(qsTr("settings_debug_email"), "settings_debug_email", "E-Mail")
                onClicked: {
                    shareDialog.close()
                    root.sendByEmail()
                }
            }
        ]
    }
}
