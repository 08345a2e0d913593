import QtQuick
import QtQuick as Quick
import QtQuick.Dialogs
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The Calls family: the audio devices with the ringtone file, and the default of hiding the
// caller's number. Edits mark the settings unsaved; Save stores them.
AbstractSettingsLayout {
    id: root

    width: parent ? parent.width : 0
    objectName: "callSettingsLayout"
    contentModel: [
        {
            "title": Utils.textOr(qsTr("settings_call_devices_title"), "settings_call_devices_title", "Devices"),
            "subTitle": Utils.textOr(qsTr("settings_call_devices_subtitle"), "settings_call_devices_subtitle",
                                     "You can change the audio output devices and microphone."),
            "contentComponent": devicesComponent,
            "width": 540,
            "customRightMargin": 36
        },
        {
            "title": qsTr("Caller ID"),
            "subTitle": qsTr("Your caller ID is set by your administrator."),
            "contentComponent": callerIdComponent,
            "width": 540,
            "customRightMargin": 36
        }
    ]

    onSave: SettingsCpp.save()
    onUndo: SettingsCpp.undo()

    FileDialog {
        id: ringtoneDialog

        objectName: "ringtoneDialog"
        fileMode: FileDialog.OpenFile
        options: FileDialog.ReadOnly
        currentFolder: UtilsCpp.fromLocalFile(SettingsCpp.ringtoneFolder)
        nameFilters: ["WAV files (*.wav)", "MKV files (*.mkv)"]
        // A dialog's URL is decoded by the facade: a path with a blank or "%" stays that path.
        onAccepted: SettingsCpp.ringtonePath = UtilsCpp.toLocalFile(selectedFile)
    }

    Component {
        id: devicesComponent

        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(40)

            MultimediaSettings {
                objectName: "callSettingsDevices"
                ringerDevicesVisible: true
                backgroundVisible: false
                spacing: Utils.getSizeWithScreenRatio(20)
                Layout.fillWidth: true
            }
            RowLayout {
                objectName: "ringtoneRow"
                Layout.fillWidth: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(20)

                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(4)
                    Layout.fillWidth: true

                    Text {
                        text: Utils.textOr(qsTr("settings_calls_change_ringtone_title"), "settings_calls_change_ringtone_title",
                                           "Change ringtone")
                        font: Typography.p2l
                        color: DefaultStyle.textIvory ?? DefaultStyle.main2_900
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(3)
                        Layout.fillWidth: true

                        Text {
                            text: Utils.textOr(qsTr("settings_calls_current_ringtone_filename"),
                                               "settings_calls_current_ringtone_filename", "Current ringtone :")
                            font: Typography.p1
                            wrapMode: Quick.Text.WordWrap
                            color: DefaultStyle.main2_600
                        }
                        Text {
                            objectName: "ringtoneName"
                            text: SettingsCpp.ringtoneName ?? ""
                            font.pixelSize: Typography.p1.pixelSize
                            font.italic: true
                            color: DefaultStyle.main2_600
                            Layout.fillWidth: true
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                RoundButton {
                    objectName: "chooseRingtoneButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.arrowSquareOut
                    Accessible.name: Utils.textOr(qsTr("choose_ringtone_file_accessible_name"),
                                                  "choose_ringtone_file_accessible_name", "Choose ringtone file")
                    onClicked: ringtoneDialog.open()
                }
            }
            Text {
                objectName: "ringtoneProblem"
                visible: text !== ""
                text: SettingsCpp.saveProblems.ringtone ?? ""
                font: Typography.p1s
                color: DefaultStyle.danger_500_main
                wrapMode: Quick.Text.WordWrap
                Layout.fillWidth: true
                Layout.topMargin: -Utils.getSizeWithScreenRatio(30)
            }
        }
    }
    Component {
        id: callerIdComponent

        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(20)

            SwitchSetting {
                objectName: "hideMyNumberSetting"
                locked: SettingsCpp.lockedSettings.includes("hideMyNumberDefault")
                titleText: qsTr("Hide my number by default")
                subTitleText: qsTr("New calls ask the network to withhold your number. You can change it for each call.")
                propertyName: "hideMyNumberDefault"
                propertyOwner: SettingsCpp
                Layout.fillWidth: true
            }
        }
    }
}
