import QtQuick
import SettingsCpp
import Tavrel

// PLACEHOLDER of the application settings: its title and back control; as the real page, it
// starts from saved settings.
PlaceholderPage {
    objectName: "settingsPage"
    title: "Settings"
    backVisible: true

    Component.onCompleted: SettingsCpp.isSaved = true
}
