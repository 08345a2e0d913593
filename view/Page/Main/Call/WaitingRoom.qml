import QtQuick
import QtQuick.Layouts
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// Where the user gets ready to join a meeting: the local preview, the camera, microphone,
// device-settings and speaker toggles, and Join or Cancel. It places no call: the call window
// reads the choices and answers the three requests.
RowLayout {
    id: root

    property alias localVideoEnabled: preview.videoEnabled
    property bool microEnabled: true
    property alias settingsButtonChecked: settingsButton.checked
    property var conferenceInfo: null
    readonly property alias stackLayout: stackLayout

    signal joinConfRequested(string uri)
    signal cancelJoiningRequested()
    signal cancelAfterJoinRequested()

    function tr(id: string, english: string): string {
        return Utils.textOr(qsTr(id), id, english)
    }

    Component.onCompleted: root.localVideoEnabled = true

    RowLayout {
        Layout.alignment: Qt.AlignCenter
        Layout.fillWidth: false
        Layout.fillHeight: false
        spacing: Utils.getSizeWithScreenRatio(100)

        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(31)

            Sticker {
                id: preview

                objectName: "waitingRoomPreview"
                previewEnabled: true
                qmlName: "WP"
                account: AppCpp.accounts ? AppCpp.accounts.defaultAccount : null
                displayAll: false
                displayPresence: false
                mutedStatus: microButton.checked
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(558)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(330)
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Utils.getSizeWithScreenRatio(16)

                CheckableButton {
                    id: videoButton

                    objectName: "waitingRoomVideoButton"
                    visible: SettingsCpp.videoEnabled
                    checked: !root.localVideoEnabled
                    iconUrl: AppIcons.videoCamera
                    checkedIconUrl: AppIcons.videoCameraSlash
                    icon.width: Utils.getSizeWithScreenRatio(32)
                    icon.height: Utils.getSizeWithScreenRatio(32)
                    accessibleCheckedState: false
                    Accessible.name: root.localVideoEnabled ? root.tr("call_deactivate_video_hint", "Turn off video")
                                                            : root.tr("call_activate_video_hint", "Enable video")
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(55)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(55)
                    onClicked: root.localVideoEnabled = !root.localVideoEnabled
                }
                CheckableButton {
                    id: microButton

                    objectName: "waitingRoomMicroButton"
                    iconUrl: AppIcons.microphone
                    checkedIconUrl: AppIcons.microphoneSlash
                    icon.width: Utils.getSizeWithScreenRatio(32)
                    icon.height: Utils.getSizeWithScreenRatio(32)
                    accessibleCheckedState: false
                    Accessible.name: checked ? root.tr("call_activate_microphone", "Activate microphone")
                                             : root.tr("call_deactivate_microphone", "Mute microphone")
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(55)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(55)
                    onCheckedChanged: root.microEnabled = !root.microEnabled
                }
                CheckableButton {
                    id: settingsButton

                    objectName: "waitingRoomSettingsButton"
                    visible: stackLayout.currentIndex === 0
                    iconUrl: AppIcons.verticalDots
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    Accessible.name: root.tr("waiting_room_settings_accessible_name", "Audio and video settings")
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(55)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(55)
                }
                CheckableButton {
                    id: speakerButton

                    objectName: "waitingRoomSpeakerButton"
                    visible: stackLayout.currentIndex === 1
                    iconUrl: AppIcons.speaker
                    checkedIconUrl: AppIcons.speakerSlash
                    icon.width: Utils.getSizeWithScreenRatio(32)
                    icon.height: Utils.getSizeWithScreenRatio(32)
                    accessibleCheckedState: false
                    Accessible.name: checked ? root.tr("call_activate_speaker_hint", "Activate speaker")
                                             : root.tr("call_deactivate_speaker_hint", "Mute speaker")
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(55)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(55)
                }
            }
        }
        StackLayout {
            id: stackLayout

            objectName: "waitingRoomStack"
            currentIndex: 0

            ColumnLayout {
                objectName: "waitingRoomReadyPage"
                spacing: Utils.getSizeWithScreenRatio(93)

                ColumnLayout {
                    spacing: 0
                    Layout.topMargin: Utils.getSizeWithScreenRatio(54)

                    Text {
                        text: root.tr("meeting_waiting_room_title", "Join :")
                        color: DefaultStyle.main2_900
                        font.pixelSize: Utils.getSizeWithScreenRatio(30)
                        font.weight: Font.Light
                        Layout.fillWidth: true
                    }
                    // The subject may come from someone else's invitation: plain text.
                    Text {
                        objectName: "waitingRoomSubject"
                        text: root.conferenceInfo && root.conferenceInfo.core ? root.conferenceInfo.core.subject : ""
                        textFormat: Text.PlainText
                        color: DefaultStyle.main2_900
                        font.pixelSize: Utils.getSizeWithScreenRatio(30)
                        font.weight: Font.Light
                        maximumLineCount: 2
                        Layout.fillWidth: true
                        Layout.maximumWidth: Utils.getSizeWithScreenRatio(292)
                    }
                }
                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(5)

                    BigButton {
                        objectName: "waitingRoomJoinButton"
                        style: ButtonStyle.main
                        text: root.tr("meeting_waiting_room_join", "Join")
                        Accessible.name: text
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(292)
                        onClicked: {
                            settingsButton.checked = false
                            stackLayout.currentIndex = 1
                            root.joinConfRequested(root.conferenceInfo && root.conferenceInfo.core ? root.conferenceInfo.core.uri : "")
                        }
                    }
                    BigButton {
                        objectName: "waitingRoomCancelButton"
                        style: ButtonStyle.secondary
                        text: root.tr("cancel", "Cancel")
                        Accessible.name: text
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(292)
                        onClicked: root.cancelJoiningRequested()
                    }
                }
                Item {
                    Layout.fillHeight: true
                }
            }
            ColumnLayout {
                objectName: "waitingRoomJoiningPage"
                spacing: Utils.getSizeWithScreenRatio(37)

                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(13)

                    Text {
                        text: root.tr("meeting_waiting_room_joining_title", "Connection to meeting")
                        color: DefaultStyle.main2_900
                        font.pixelSize: Utils.getSizeWithScreenRatio(30)
                        font.weight: Font.Light
                        Layout.fillWidth: true
                    }
                    Text {
                        text: root.tr("meeting_waiting_room_joining_subtitle", "You will be joining the meeting in a few moments...")
                        color: DefaultStyle.main2_900
                        font.pixelSize: Typography.p1.pixelSize
                        font.weight: Typography.p1.weight
                        Layout.fillWidth: true
                        Layout.maximumWidth: Utils.getSizeWithScreenRatio(292)
                    }
                }
                BusyIndicator {
                    indicatorColor: DefaultStyle.main1_500_main
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(48)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(48)
                    Layout.alignment: Qt.AlignHCenter
                }
                BigButton {
                    objectName: "waitingRoomCancelJoinButton"
                    style: ButtonStyle.main
                    text: root.tr("cancel", "Cancel")
                    Accessible.name: text
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(292)
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: {
                        settingsButton.checked = false
                        stackLayout.currentIndex = 1
                        root.cancelAfterJoinRequested()
                    }
                }
                Item {
                    Layout.fillHeight: true
                }
            }
        }
    }
}
