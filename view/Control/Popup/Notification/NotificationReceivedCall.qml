import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The desktop window that announces a ringing incoming call, one per screen: the caller's name
// and number (masked under privacy mode, a conference subject too), Decline and
// Accept. A click latches both buttons until the call's state moves or 5000 ms pass; the window
// closes itself as soon as the call stops ringing.
Notification {
    id: root

    readonly property var call: notificationData && notificationData.call ? notificationData.call : null
    readonly property bool maskIdentity: SettingsCpp.privacyMode
    readonly property var displayName: UtilsCpp.maskPhone(notificationData && notificationData.displayName ? String(notificationData.displayName) : "", maskIdentity)
    readonly property var remoteNumber: UtilsCpp.maskPhone(notificationData && notificationData.remoteNumber ? String(notificationData.remoteNumber) : "", maskIdentity)
    readonly property string incomingText: Utils.textOr(qsTr("call_audio_incoming"), "call_audio_incoming", "Incoming call")
    property var state: call && call.core ? call.core.state : TavrelEnums.CallState.IncomingReceived
    property bool actionInFlight: false
    property int actionLatchTimeoutMs: 5000
    readonly property bool actionsEnabled: !actionInFlight && state === TavrelEnums.CallState.IncomingReceived

    function decline(): void {
        if (actionInFlight)
            return
        actionInFlight = true
        if (call && call.core)
            call.core.lDecline()
    }
    function accept(): void {
        if (actionInFlight)
            return
        actionInFlight = true
        // The call window comes up before the call is answered.
        if (call) {
            try {
                UtilsCpp.openCallsWindow(call)
            } catch (error) {
                console.warn("[NotificationReceivedCall] call window not opened:", error)
            }
        }
        if (call && call.core)
            call.core.lAccept(false)
    }

    objectName: "incomingCallNotification"
    title: displayName !== "" ? displayName + ", " + incomingText : incomingText
    radius: DefaultStyle.radiusLg ?? 12
    backgroundColor: DefaultStyle.surfaceCard
    backgroundOpacity: 0.98
    overriddenWidth: Utils.getSizeWithScreenRatio(408)
    overriddenHeight: content.implicitHeight

    onActionInFlightChanged: {
        if (actionInFlight)
            actionLatchTimer.restart()
        else
            actionLatchTimer.stop()
    }
    onCallChanged: actionInFlight = false
    onStateChanged: {
        if (state === TavrelEnums.CallState.IncomingReceived)
            return
        actionInFlight = false
        if (call && call.core)
            close()
    }

    Timer {
        id: actionLatchTimer
        objectName: "actionLatchTimer"
        interval: root.actionLatchTimeoutMs
        repeat: false
        onTriggered: root.actionInFlight = false
    }

    Popup {
        id: content
        objectName: "incomingCallContent"
        visible: root.visible
        anchors.centerIn: parent
        width: root.width
        leftPadding: Utils.getSizeWithScreenRatio(24)
        rightPadding: Utils.getSizeWithScreenRatio(24)
        topPadding: Utils.getSizeWithScreenRatio(12)
        bottomPadding: Utils.getSizeWithScreenRatio(20)
        closePolicy: Control.Popup.NoAutoClose
        background: Item {}

        contentItem: ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(14)

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(2)
                radius: Utils.getSizeWithScreenRatio(1)
                color: DefaultStyle.accent
            }
            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(8)
                Layout.fillWidth: true
                Image {
                    source: AppIcons.logo
                    sourceSize.width: Utils.getSizeWithScreenRatio(14)
                    sourceSize.height: Utils.getSizeWithScreenRatio(14)
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                }
                Text {
                    objectName: "incomingCallApplicationName"
                    text: typeof applicationName !== "undefined" && applicationName ? applicationName : Qt.application.name
                    color: DefaultStyle.textSecondary
                    font.pixelSize: Utils.getSizeWithScreenRatio(12)
                    font.weight: Typography.b3.weight
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    text: root.incomingText
                    color: DefaultStyle.accent
                    font.pixelSize: Utils.getSizeWithScreenRatio(12)
                    font.weight: Typography.b3.weight
                }
            }
            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(14)
                Layout.fillWidth: true
                Avatar {
                    id: avatar
                    objectName: "incomingCallAvatar"
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(52)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(52)
                    Layout.alignment: Qt.AlignVCenter
                    call: root.call
                    displayNameVal: root.displayName
                    maskIdentity: root.maskIdentity
                    isConference: root.call && root.call.core ? root.call.core.isConference === true : false
                    secured: securityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified
                }
                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(3)
                    Layout.fillWidth: true
                    Text {
                        objectName: "incomingCallName"
                        text: root.displayName
                        Layout.fillWidth: true
                        Layout.maximumWidth: root.width - content.leftPadding - content.rightPadding - Utils.getSizeWithScreenRatio(72)
                        maximumLineCount: 1
                        elide: Quick.Text.ElideRight
                        color: DefaultStyle.main2_900
                        font.pixelSize: Utils.getSizeWithScreenRatio(18)
                        font.weight: Typography.h4.weight
                    }
                    Text {
                        objectName: "incomingCallNumber"
                        text: root.remoteNumber
                        visible: root.remoteNumber !== ""
                        Layout.fillWidth: true
                        maximumLineCount: 1
                        elide: Quick.Text.ElideRight
                        color: DefaultStyle.textSecondary
                        font.family: DefaultStyle.monoFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(13)
                        font.weight: Typography.p2.weight
                    }
                    Text {
                        objectName: "incomingCallHint"
                        text: "Ctrl+Shift+A to answer · Ctrl+Shift+D to decline"
                        Layout.fillWidth: true
                        maximumLineCount: 1
                        elide: Quick.Text.ElideRight
                        color: DefaultStyle.textSecondary
                        font.pixelSize: Utils.getSizeWithScreenRatio(11)
                        font.weight: Typography.p2.weight
                    }
                }
            }
            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(12)
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                Button {
                    objectName: "declineCallPopupButton"
                    style: ButtonStyle.phoneRed
                    text: Utils.textOr(qsTr("dialog_deny"), "dialog_deny", "Decline")
                    enabled: root.actionsEnabled
                    asynchronous: false
                    Layout.fillWidth: true
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(168)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(38)
                    icon.width: Utils.getSizeWithScreenRatio(18)
                    icon.height: Utils.getSizeWithScreenRatio(18)
                    spacing: Utils.getSizeWithScreenRatio(6)
                    textSize: Utils.getSizeWithScreenRatio(14)
                    textWeight: Typography.b3.weight
                    onClicked: root.decline()
                }
                Button {
                    objectName: "acceptCallPopupButton"
                    style: ButtonStyle.phoneGreen
                    text: Utils.textOr(qsTr("dialog_accept"), "dialog_accept", "Accept")
                    enabled: root.actionsEnabled
                    asynchronous: false
                    Layout.fillWidth: true
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(168)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(38)
                    icon.width: Utils.getSizeWithScreenRatio(18)
                    icon.height: Utils.getSizeWithScreenRatio(18)
                    spacing: Utils.getSizeWithScreenRatio(6)
                    textSize: Utils.getSizeWithScreenRatio(14)
                    textWeight: Typography.b3.weight
                    onClicked: root.accept()
                }
            }
        }
    }
}
