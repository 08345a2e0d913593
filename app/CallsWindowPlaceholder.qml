import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// PLACEHOLDER calls window, until the call window's screens exist: on the application's canvas
// it names itself, shows who the call is with (plain text, masked in privacy mode) and offers
// the two actions a call cannot go without, answering a ringing one and hanging up.
Window {
    id: root

    // The CallGui shown.
    property var call: null
    readonly property var callCore: call && call.core ? call.core : null
    readonly property bool ringing: callCore !== null && (callCore.state === TavrelEnums.CallState.IncomingReceived
                                                          || callCore.state === TavrelEnums.CallState.PushIncomingReceived)

    objectName: "callsWindow"
    width: 960
    height: 640
    visible: false
    // Apart from the main window's title, so that a tool looking a window up by its title finds
    // the one it means.
    title: "Call - " + applicationName
    color: DefaultStyle.surfaceCanvas

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - Utils.getSizeWithScreenRatio(64), Utils.getSizeWithScreenRatio(480))
        spacing: Utils.getSizeWithScreenRatio(16)

        Text {
            objectName: "pageTitle"
            text: "Call"
            color: DefaultStyle.textPrimary
            font: Typography.h2
            Layout.alignment: Qt.AlignHCenter
            Accessible.role: Accessible.Heading
        }
        Text {
            objectName: "callRemote"
            text: root.callCore ? UtilsCpp.maskPhone(root.callCore.remoteName || root.callCore.remoteAddress,
                                                     SettingsCpp.privacyMode) : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            color: DefaultStyle.textIvory
            font: Typography.h3
            Layout.fillWidth: true
        }
        Text {
            text: "The call screen is on its way."
            color: DefaultStyle.textSecondary
            font: Typography.p1
            Layout.alignment: Qt.AlignHCenter
        }
        RowLayout {
            spacing: Utils.getSizeWithScreenRatio(16)
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Utils.getSizeWithScreenRatio(16)

            MediumButton {
                objectName: "answerButton"
                visible: root.ringing
                text: "Answer"
                style: ButtonStyle.phoneGreen
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(140)
                Accessible.name: text
                onClicked: root.callCore.lAccept(false)
            }
            MediumButton {
                objectName: "hangUpButton"
                enabled: root.callCore !== null
                text: root.ringing ? "Decline" : "Hang up"
                style: ButtonStyle.phoneRed
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(140)
                Accessible.name: text
                onClicked: {
                    if (root.ringing)
                        root.callCore.lDecline()
                    else
                        root.callCore.lTerminate()
                }
            }
        }
    }
}
