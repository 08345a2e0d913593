import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The speaking party large, the other devices of a conference in a side column.
Item {
    id: mainItem

    property var call: null
    property var conference: call && call.core ? call.core.conference : null
    property var callState: call && call.core ? call.core.state : undefined
    property string activeSpeakerAddress: activeSpeakerSticker.speakerUri
    readonly property bool screenSharing: conference && conference.core ? conference.core.isScreenSharingEnabled === true : false
    readonly property var activeSpeakerDevice: conference && conference.core ? conference.core.activeSpeakerDevice : null

    // The conference's devices, the user's own first.
    ParticipantDeviceProxy {
        id: devices

        qmlName: "AS"
        currentCall: mainItem.call
        onCountChanged: console.log("Device count changed : " + count)
    }

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: Utils.getSizeWithScreenRatio(10)
        spacing: Utils.getSizeWithScreenRatio(16)

        Sticker {
            id: activeSpeakerSticker
            objectName: "activeSpeakerSticker"
            property string speakerUri: participantDevice && participantDevice.core ? participantDevice.core.address : ""
            Layout.fillWidth: true
            Layout.fillHeight: true
            previewEnabled: false
            call: mainItem.call
            participantDevice: mainItem.activeSpeakerDevice
            videoEnabled: participantDevice && participantDevice.core ? participantDevice.core.videoEnabled === true
                          : (mainItem.call && mainItem.call.core ? mainItem.call.core.remoteVideoEnabled : false)
            displayAll: !mainItem.conference
            securityBreach: !mainItem.conference && mainItem.call && mainItem.call.core ? mainItem.call.core.isMismatch === true : false
            qmlName: "AS"
            displayPresence: false
        }
        ListView {
            id: sideStickers
            objectName: "sideStickers"
            Layout.fillHeight: true
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(300)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(10)
            visible: devices.count > 2 || mainItem.screenSharing
            snapMode: ListView.SnapOneItem
            clip: true
            spacing: 0
            model: devices
            delegate: Item {
                id: row
                required property int index
                required property var modelData
                readonly property bool shown: modelData !== null && modelData !== undefined
                                              && mainItem.callState !== TavrelEnums.CallState.End
                                              && mainItem.callState !== TavrelEnums.CallState.Released
                                              && (modelData.core.address !== mainItem.activeSpeakerAddress || mainItem.screenSharing)
                width: Utils.getSizeWithScreenRatio(300)
                height: shown ? Utils.getSizeWithScreenRatio(195) : 0
                visible: shown
                Sticker {
                    anchors.fill: parent
                    anchors.bottomMargin: Utils.getSizeWithScreenRatio(15)
                    participantDevice: row.modelData
                    previewEnabled: row.modelData && row.modelData.core ? row.modelData.core.isMe === true : false
                    videoEnabled: (row.index === 0 && mainItem.call && mainItem.call.core && mainItem.call.core.cameraEnabled)
                                  || (!previewEnabled && row.modelData && row.modelData.core && row.modelData.core.videoEnabled === true)
                    visible: row.shown
                    qmlName: "S_" + row.index
                    displayAll: false
                    displayPresence: false
                    Component.onCompleted: console.log(qmlName + " is " + (row.modelData ? "a device tile" : "-"))
                }
            }
        }
    }
}
