import QtQuick
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The application's settings: calls, general, the voicemail greeting and updates. Leaving asks
// nothing here: the page raises goBack and its opener asks about unsaved edits.
AbstractSettingsMenu {
    objectName: "settingsPage"
    layoutsPath: "qrc:/qt/qml/Tavrel/view/Page/Layout/Settings"
    titleText: Utils.textOr(qsTr("settings_title"), "settings_title", "Settings")
    families: [
        { "title": Utils.textOr(qsTr("settings_calls_title"), "settings_calls_title", "Calls"), "layout": "CallSettingsLayout" },
        { "title": Utils.textOr(qsTr("settings_general_title"), "settings_general_title", "General"), "layout": "GeneralSettingsLayout" },
        { "title": qsTr("Voicemail greeting"), "layout": "VoicemailGreetingSettingsLayout" },
        { "title": qsTr("Updates"), "layout": "AboutSettingsLayout" }
    ]

    onGoBackRequested: goBack()
    // Only a settings object that matches its stored configuration is marked saved: edits made
    // elsewhere before the page opened are still asked about on leaving.
    Component.onCompleted: SettingsCpp.markSavedWhenUnchanged()
}
