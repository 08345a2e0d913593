import QtQuick
import Tavrel
import SettingsCpp

// The voicemail greeting family of the settings: one section holding the greeting pane over the
// application's greeting core. Nothing in it goes through the settings object, so no Save button.
AbstractSettingsLayout {
    id: root

    width: parent ? parent.width : undefined
    objectName: "voicemailGreetingSettingsLayout"
    saveButtonVisible: false
    contentModel: [
        {
            "title": qsTr("Voicemail greeting"),
            "subTitle": qsTr("Create an AI voice greeting for this line. Type the text, pick a voice, preview it, then use it."),
            "contentComponent": paneComponent
        }
    ]

    Component {
        id: paneComponent

        VoicemailGreetingPane {
            width: parent ? parent.width : undefined
            core: AppCpp.voicemailGreeting ?? null
            privacyMask: SettingsCpp.privacyMode === true
        }
    }
}
