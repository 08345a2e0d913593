import QtQuick
import Tavrel

// The Updates family: the updater's card. Nothing here goes through the settings object, so
// there is no Save button and the page never marks the settings unsaved.
AbstractSettingsLayout {
    id: root

    width: parent ? parent.width : 0
    objectName: "aboutSettingsLayout"
    saveButtonVisible: false
    contentModel: [
        {
            "title": qsTr("Updates"),
            "subTitle": qsTr("RururarEzov checks for updates when it starts and every 6 hours, and installs them when you are not in a call."),
            "contentComponent": cardComponent
        }
    ]

    // The updater's card: installed version, channel, status, last check, "Check now" and
    // install; its width follows the section's column.
    Component {
        id: cardComponent

        UpdateAboutCard {}
    }
}
