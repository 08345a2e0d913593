import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import SettingsCpp
import UtilsCpp
import ConstantsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// Developer window: the calls, the accounts and a field to call a user name. Its dial goes
// through the guarded dispatch (pre-dial gate, latch, question) like every screen's.
Window {
    id: root

    property var call: calls.currentCall

    function partyLine(core: var): string {
        if (!core)
            return ""
        if (core.remoteNumber)
            return core.remoteName && core.remoteName !== core.remoteNumber ? core.remoteName + " " + core.remoteNumber
                                                                             : core.remoteNumber
        return core.remoteName ?? ""
    }
    function formattedIdentityUser(address: string): string {
        if (!address)
            return ""
        const party = UtilsCpp.formatRemoteParty(address)
        if (party && party.dialNumber)
            return party.primaryText
        const user = UtilsCpp.getUsername(address)
        return !user || user.indexOf("@") >= 0 || user.toLowerCase().indexOf("sip:") >= 0 ? "" : user
    }
    function stateColor(): color {
        if (!call)
            return "red"
        if (call.core.state === TavrelEnums.CallState.StreamsRunning)
            return "green"
        if (call.core.state === TavrelEnums.CallState.Released)
            return "pink"
        return "orange"
    }

    width: 800
    height: 400
    visible: true
    onWidthChanged: console.log(width)
    onClosing: gc()
    Component.onDestruction: gc()

    CallProxy {
        id: calls

        onCountChanged: console.log("count:", count)
    }
    AccountProxy {
        id: accounts

        onCountChanged: console.log("AccountCount:", count)
        onDefaultAccountChanged: console.log("DefaultAccount:", defaultAccount)
    }
    DialGuard {
        id: guard

        preDial: AppCpp.preDial ?? null
    }
    DialLatch {
        id: latch

        calls: AppCpp.calls ?? null
    }
    DialDispatch {
        id: dispatch

        guard: guard
        latch: latch
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            const window = UtilsCpp.getMainWindow()
            if (window)
                window.showConfirmationLambdaPopup(title, text, "", answer => dispatch.answer(questionId, answer === 1),
                                                   rejectText, acceptText)
        }
        onRefused: (title, text, retry) => UtilsCpp.showInformationPopup(title, text, false)
    }

    RowLayout {
        anchors.fill: parent

        Rectangle {
            color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
            Layout.preferredWidth: 200
            Layout.fillHeight: true

            ListView {
                anchors.fill: parent
                model: calls
                delegate: RectangleTest {
                    required property var modelData

                    width: 200
                    height: 40

                    Text {
                        anchors.centerIn: parent
                        text: UtilsCpp.maskPhone(root.partyLine(parent.modelData.core), SettingsCpp.privacyMode)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: calls.currentCall = parent.modelData
                    }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                model: accounts
                Layout.preferredWidth: 250
                Layout.preferredHeight: 250
                delegate: Text {
                    required property var modelData

                    text: UtilsCpp.maskPhone(root.formattedIdentityUser(modelData.core.identityAddress), SettingsCpp.privacyMode)
                }
            }
            Rectangle {
                readonly property var state: accounts.defaultAccount ? accounts.defaultAccount.core.registrationState
                                                                    : TavrelEnums.RegistrationState.None
                color: state === TavrelEnums.RegistrationState.Ok ? "green"
                       : state === TavrelEnums.RegistrationState.Failed || state === TavrelEnums.RegistrationState.None ? "red"
                       : "orange"
                Layout.preferredWidth: 50
                Layout.preferredHeight: 50
            }
            RowLayout {
                TextField {
                    id: userField

                    Layout.preferredWidth: 250
                }
                Button {
                    style: ButtonStyle.main
                    text: "Call"
                    onClicked: {
                        const address = "sip:" + userField.text + "@" + ConstantsCpp.DefaultSipDomain
                        dispatch.dial(address, true)
                        embedded.component1 = pinkSquare
                    }
                }
            }
            Rectangle {
                color: root.stateColor()
                Layout.fillWidth: true
                Layout.preferredHeight: 50

                Text {
                    anchors.centerIn: parent
                    text: "State:" + (root.call ? root.call.core.state : "None")
                }
            }
            Text {
                color: "red"
                text: root.call ? root.call.core.lastErrorMessage ?? "" : ""
            }
            ItemPrototype {
                id: embedded

                Layout.preferredWidth: 100
                Layout.preferredHeight: 100
            }
        }
    }
    Component {
        id: pinkSquare

        Rectangle {
            color: "pink"
            width: 100
            height: 100
        }
    }
}
