import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The devices of the call's conference, each with its avatar and name.
ListView {
    id: root

    property var call: null
    property bool displayNameCapitalization: true

    objectName: "participantDeviceListView"
    spacing: Utils.getSizeWithScreenRatio(5)
    rightMargin: Utils.getSizeWithScreenRatio(5)
    clip: true
    currentIndex: -1
    height: contentHeight
    implicitHeight: contentHeight
    visible: count > 0

    model: ParticipantDeviceProxy {
        currentCall: root.call
    }

    delegate: Item {
        id: deviceRow

        required property var modelData
        readonly property var deviceCore: modelData ? modelData.core : null

        objectName: "participantDeviceRow"
        height: Utils.getSizeWithScreenRatio(56)
        width: root.width

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Utils.getSizeWithScreenRatio(10)
            anchors.rightMargin: Utils.getSizeWithScreenRatio(10)
            spacing: Utils.getSizeWithScreenRatio(10)

            Avatar {
                objectName: "participantDeviceAvatar"
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                _address: deviceRow.deviceCore ? String(deviceRow.deviceCore.address ?? "") : ""
                // The letters of the name the row shows.
                displayNameVal: deviceRow.deviceCore ? String(deviceRow.deviceCore.displayName ?? "") : ""
                shadowEnabled: false
                secured: securityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified
            }
            Text {
                objectName: "participantDeviceName"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                privacySensitive: true
                identityText: deviceRow.deviceCore ? String(deviceRow.deviceCore.displayName ?? "") : ""
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                font.capitalization: root.displayNameCapitalization ? Font.Capitalize : Font.MixedCase
            }
        }
    }
}
