import QtQuick
import Tavrel

// PLACEHOLDER of the voicemail page: its title, the properties the main layout sets, and the
// call-back request (callBackRequested) that the layout dials.
PlaceholderPage {
    id: root

    property var core: null
    property color surfaceCanvasColor: DefaultStyle.surfaceCanvas
    property color surfaceCardColor: DefaultStyle.surfaceCard
    property color surfaceControlColor: DefaultStyle.surfaceControl
    property color surfaceHoverColor: DefaultStyle.surfaceHover
    property color surfaceWarningColor: DefaultStyle.surfaceWarning
    property color textPrimaryColor: DefaultStyle.textIvory
    property color textSecondaryColor: DefaultStyle.textSecondary
    property color textMutedColor: DefaultStyle.textMuted
    property color accentColor: DefaultStyle.accent
    property color inkOnAccentColor: DefaultStyle.inkOnLime
    property color borderColor: DefaultStyle.borderDefault
    property color dangerColor: "#FF6B6B"
    // How many call-back requests failed, so that a screen test can see the failures arrive.
    property int failedCallBacks: 0

    signal callBackRequested(string number)

    function callFailed(): void {
        ++failedCallBacks
    }

    objectName: "voicemailPage"
    title: core ? "Voicemail" : "Voicemail (unavailable)"
}
