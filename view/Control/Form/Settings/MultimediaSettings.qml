import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Control
import Tavrel
import SettingsCpp
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The audio devices and volumes, with a live microphone meter. Inside a call (or when forced)
// a speaker or microphone choice takes effect at once; elsewhere it waits for Save.
ColumnLayout {
    id: mainItem

    property var call: null
    property bool forceUpdatingDeviceWithoutSaving: false
    property alias speakerVolume: speakerVolume.value
    property string speakerDevice: outputAudioDeviceCBox.currentText
    property alias micVolume: microVolume.value
    property string microDevice: inputAudioDeviceCBox.currentText
    property bool ringerDevicesVisible: false
    property bool backgroundVisible: true
    readonly property bool immediate: call !== null || forceUpdatingDeviceWithoutSaving

    spacing: Utils.getSizeWithScreenRatio(40)

    component SectionHeader: RowLayout {
        property alias icon: headerIcon.imageSource
        property alias title: headerTitle.text
        spacing: Utils.getSizeWithScreenRatio(8)
        EffectImage {
            id: headerIcon
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
            colorizationColor: DefaultStyle.main2_900
        }
        Text {
            id: headerTitle
            Layout.fillWidth: true
            font: Typography.p2l
            color: DefaultStyle.main2_600
        }
    }
    component VolumeSlider: Slider {
        property string title: ""
        Layout.fillWidth: true
        from: 0
        to: 100
        stepSize: 5
        snapMode: Control.Slider.SnapAlways
        Accessible.name: Utils.textOr(qsTr("device_volume_accessible_name"), "device_volume_accessible_name", "%1 volume").arg(title)
    }

    RoundedPane {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignHCenter
        background.visible: mainItem.backgroundVisible
        padding: mainItem.backgroundVisible ? Utils.getSizeWithScreenRatio(25) : 0
        contentItem: ColumnLayout {
            spacing: mainItem.spacing

            RoundedPane {
                objectName: "micMissingBanner"
                Layout.fillWidth: true
                visible: !SettingsCpp.captureDevices || SettingsCpp.captureDevices.length === 0
                backgroundColor: DefaultStyle.surfaceWarning
                borderColor: DefaultStyle.warning_500_main
                contentItem: RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(10)
                    EffectImage {
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                        imageSource: AppIcons.warningCircle
                        colorizationColor: DefaultStyle.warning_500_main
                    }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: "No microphone detected. Connect a headset or microphone before placing a call."
                        color: DefaultStyle.textIvory
                        font: Typography.p1
                    }
                }
            }
            ColumnLayout {
                visible: mainItem.ringerDevicesVisible
                spacing: Utils.getSizeWithScreenRatio(12)
                SectionHeader {
                    id: ringerHeader
                    icon: AppIcons.bellRinger
                    title: Utils.textOr(qsTr("multimedia_settings_ringer_title"), "multimedia_settings_ringer_title", "Ringtone - Incoming calls")
                }
                ComboSetting {
                    objectName: "ringerDeviceComboBox"
                    Layout.fillWidth: true
                    Layout.topMargin: Utils.getSizeWithScreenRatio(12)
                    entries: SettingsCpp.ringerDevices
                    propertyName: "ringerDevice"
                    propertyOwner: SettingsCpp
                    textRole: "display_name"
                    accessibleLabel: Utils.textOr(qsTr("choose_something_accessible_name"), "choose_something_accessible_name", "Choose %1").arg(ringerHeader.title)
                }
            }
            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(12)
                SectionHeader {
                    id: speakerHeader
                    icon: AppIcons.speaker
                    title: Utils.textOr(qsTr("multimedia_settings_speaker_title"), "multimedia_settings_speaker_title", "Speakers")
                }
                ComboSetting {
                    id: outputAudioDeviceCBox
                    objectName: "outputAudioDeviceComboBox"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(49)
                    entries: SettingsCpp.playbackDevices
                    propertyName: "playbackDevice"
                    propertyOwner: SettingsCpp
                    textRole: "display_name"
                    accessibleLabel: Utils.textOr(qsTr("choose_something_accessible_name"), "choose_something_accessible_name", "Choose %1").arg(speakerHeader.title)
                    onCurrentValueChanged: if (mainItem.immediate && currentValue) SettingsCpp.lSetPlaybackDevice(currentValue)
                }
                VolumeSlider {
                    id: speakerVolume
                    objectName: "speakerVolumeSlider"
                    title: speakerHeader.title
                    value: Math.round(SettingsCpp.playbackGain * 100)
                    onMoved: SettingsCpp.lSetPlaybackGain(value / 100)
                }
            }
            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(12)
                SectionHeader {
                    id: microphoneHeader
                    icon: AppIcons.microphone
                    title: Utils.textOr(qsTr("multimedia_settings_microphone_title"), "multimedia_settings_microphone_title", "Microphone")
                }
                ComboSetting {
                    id: inputAudioDeviceCBox
                    objectName: "inputAudioDeviceComboBox"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(49)
                    entries: SettingsCpp.captureDevices
                    propertyName: "captureDevice"
                    propertyOwner: SettingsCpp
                    textRole: "display_name"
                    accessibleLabel: Utils.textOr(qsTr("choose_something_accessible_name"), "choose_something_accessible_name", "Choose %1").arg(microphoneHeader.title)
                    onCurrentValueChanged: if (mainItem.immediate && currentValue) SettingsCpp.lSetCaptureDevice(currentValue)
                }
                VolumeSlider {
                    id: microVolume
                    objectName: "microphoneVolumeSlider"
                    title: microphoneHeader.title
                    value: Math.round(SettingsCpp.captureGain * 100)
                    onMoved: SettingsCpp.lSetCaptureGain(value / 100)
                }
                Slider {
                    id: audioTestSlider
                    objectName: "microphoneLevelMeter"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(10)
                    enabled: false
                    from: 0.0
                    to: 1.0
                    Accessible.name: Utils.textOr(qsTr("microphone_level_accessible_name"), "microphone_level_accessible_name", "Microphone level")
                    handle: Item {}
                    background: Rectangle {
                        x: audioTestSlider.leftPadding
                        y: audioTestSlider.topPadding + audioTestSlider.availableHeight / 2 - height / 2
                        implicitWidth: Utils.getSizeWithScreenRatio(200)
                        implicitHeight: Utils.getSizeWithScreenRatio(10)
                        width: audioTestSlider.availableWidth
                        height: implicitHeight
                        radius: Utils.getSizeWithScreenRatio(2)
                        color: DefaultStyle.surfaceControl
                        Rectangle {
                            width: audioTestSlider.visualPosition * parent.width
                            height: parent.height
                            radius: Utils.getSizeWithScreenRatio(2)
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0.0; color: DefaultStyle.vue_meter_light_green }
                                GradientStop { position: 1.0; color: DefaultStyle.vue_meter_dark_green }
                            }
                        }
                    }
                    Timer {
                        id: audioTestSliderTimer
                        interval: 50
                        repeat: true
                        onTriggered: SettingsCpp.updateMicVolume()
                    }
                    Connections {
                        target: SettingsCpp
                        function onMicVolumeChanged(volume) {
                            audioTestSlider.value = volume
                        }
                    }
                }
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
    Component.onCompleted: {
        SettingsCpp.accessCallSettings()
        audioTestSliderTimer.start()
    }
    Component.onDestruction: {
        audioTestSliderTimer.stop()
        SettingsCpp.closeCallSettings()
    }
}
