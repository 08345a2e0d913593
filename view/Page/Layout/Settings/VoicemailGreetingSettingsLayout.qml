import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// PLACEHOLDER of the voicemail greeting family: its section and no Save button; the greeting
// pane itself comes with the voicemail screens' issue, which replaces this file.
AbstractSettingsLayout {
    id: root

    width: parent ? parent.width : 0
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

        Item {
            objectName: "voicemailGreetingPaneSlot"
            implicitHeight: Utils.getSizeWithScreenRatio(49)
        }
    }
}
