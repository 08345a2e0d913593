pragma Singleton
import QtQuick
import SettingsCpp

// The state of a diagnostics request, owned by the engine rather than by a page: a request
// started on the privacy page completes and leaves its feedback even when Help closes meanwhile.
QtObject {
    id: root

    property bool pending: false
    property string feedback: ""

    function send(): void {
        if (pending || !SettingsCpp.crashReportingAvailable || !SettingsCpp.crashReporterEnabled || !SettingsCpp.isSaved)
            return
        pending = true
        feedback = qsTr("Processing diagnostics\u2026")
        SettingsCpp.sendDiagnostics()
    }

    property Connections observer: Connections {
        target: SettingsCpp

        function onDiagnosticsUploadTerminated(sent: bool, message: string): void {
            root.pending = false
            root.feedback = message
        }
    }
}
