import QtQuick
import QtQml.Models
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The conference grid: one tile per participant device, the local one first; a one-to-one
// call shows the local side and the remote party.
Mosaic {
    id: grid

    property var call: null
    readonly property bool isConference: call && call.core ? call.core.isConference === true : false
    readonly property var conference: call && call.core ? call.core.conference : null
    readonly property var callState: call && call.core ? call.core.state : undefined

    margins: 0
    // The conference's devices, the user's own first.
    ParticipantDeviceProxy {
        id: devices

        qmlName: "G"
        currentCall: grid.call
    }
    delegateModel: DelegateModel {
        id: gridModel
        model: grid.isConference ? devices : [0, 1]
        delegate: Item {
            id: avatarCell
            required property int index
            required property var modelData
            property var currentDevice: index >= 0 && grid.isConference ? modelData : null
            width: grid.cellWidth - Utils.getSizeWithScreenRatio(10)
            height: grid.cellHeight - Utils.getSizeWithScreenRatio(10)
            // A cell being destroyed stops its camera before its device changes.
            onCurrentDeviceChanged: if (index < 0) cameraView.enabled = false
            Sticker {
                id: cameraView
                anchors.fill: parent
                previewEnabled: avatarCell.index === 0
                qmlName: "G_" + avatarCell.index
                call: grid.isConference ? null : grid.call
                account: null
                displayAll: false
                displayPresence: false
                participantDevice: avatarCell.currentDevice
                secured: securityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified
                visible: grid.callState !== TavrelEnums.CallState.End && grid.callState !== TavrelEnums.CallState.Released
                // The tile, never the party: the log must not carry an address.
                Component.onCompleted: console.log(qmlName + " is " + (grid.isConference ? "a device tile" : avatarCell.index === 0 ? "the local tile" : "the remote tile"))
            }
        }
    }
}
