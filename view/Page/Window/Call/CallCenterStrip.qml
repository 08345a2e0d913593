import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Under the call's view: this side's recording mark, the big call timer and the quality light,
// shown while the in-call view is up and the call is set up, ringing, connected or held.
Rectangle {
    id: root

    readonly property var callCore: mainWindow.callCore
    readonly property var shownStates: [TavrelEnums.CallState.Connected, TavrelEnums.CallState.StreamsRunning,
        TavrelEnums.CallState.Paused, TavrelEnums.CallState.PausedByRemote, TavrelEnums.CallState.OutgoingInit,
        TavrelEnums.CallState.OutgoingProgress, TavrelEnums.CallState.OutgoingRinging,
        TavrelEnums.CallState.OutgoingEarlyMedia, TavrelEnums.CallState.IncomingReceived]

    objectName: "callCenterStrip"
    color: "transparent"
    visible: mainWindow.middleItemStackView.currentItem !== null && mainWindow.middleItemStackView.currentItem !== undefined
             && mainWindow.middleItemStackView.currentItem.objectName === "inCallItem"
             && shownStates.indexOf(mainWindow.callState) >= 0
    implicitWidth: callCenterRow.implicitWidth + Utils.getSizeWithScreenRatio(32)
    implicitHeight: callCenterRow.implicitHeight + Utils.getSizeWithScreenRatio(8)

    RowLayout {
        id: callCenterRow

        anchors.centerIn: parent
        spacing: Utils.getSizeWithScreenRatio(16)

        RowLayout {
            objectName: "recordingIndicator"
            visible: root.callCore !== null && root.callCore.recording === true
            spacing: Utils.getSizeWithScreenRatio(4)

            Rectangle {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(8)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(8)
                radius: width / 2
                color: DefaultStyle.danger_500_main
            }
            Text {
                text: "REC"
                color: DefaultStyle.danger_500_main
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.bold: true
            }
        }
        Text {
            objectName: "bigCallTimer"
            text: root.callCore ? UtilsCpp.formatElapsedTime(root.callCore.groupDuration) : ""
            color: DefaultStyle.textPrimary
            font.family: DefaultStyle.monoFont
            font.pixelSize: Utils.getSizeWithScreenRatio(28)
            font.weight: Font.Medium
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CallQualityLight {
            objectName: "callQualityIndicator"
            // Shown once the call has a rating: a ringing or held call has none, and a red
            // "poor" light there would be a false alarm.
            visible: root.callCore !== null && (mainWindow.callState === TavrelEnums.CallState.Connected
                                                 || mainWindow.callState === TavrelEnums.CallState.StreamsRunning)
                     && root.callCore.quality >= 1
            qualityLevel: root.callCore ? root.callCore.qualityLevel : 0
            mediaRttMs: root.callCore && root.callCore.mediaRttMs !== undefined ? root.callCore.mediaRttMs : -1
        }
    }
}
