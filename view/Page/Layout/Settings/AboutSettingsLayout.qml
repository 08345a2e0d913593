import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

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

    Component {
        id: cardComponent

        // PLACEHOLDER slot of the update card (installed version, channel, status, last check,
        // "Check now" and install); TODO issue 21.108 puts UpdateAboutCard here, its width
        // following this column.
        Item {
            objectName: "updateAboutCardSlot"
            implicitHeight: Utils.getSizeWithScreenRatio(49)
        }
    }
}
