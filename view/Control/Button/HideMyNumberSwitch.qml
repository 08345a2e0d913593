import QtQuick
import SettingsCpp
import Tavrel

// The per-call caller-ID privacy toggle: it starts from the user's default and keeps the
// user's choice while it exists; a screen takes callOptions() when Call is pressed.
Switch {
    id: root

    function callOptions(): var {
        return { "hideMyNumber": root.checked }
    }

    objectName: "hideMyNumberSwitch"
    text: qsTr("Hide my number")
    checked: !!SettingsCpp.hideMyNumberDefault
    Accessible.name: text
    Accessible.description: qsTr("Asks the network to withhold your number on this call")
}
