import QtQuick
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Developer list: the accounts with their picture, name and registration state.
ListView {
    id: root

    function printObject(o: var): string {
        if (!o)
            return "Empty"
        let out = ""
        for (const key in o)
            out += key + ": " + o[key] + "\n"
        return out
    }
    function stateWord(state: int): string {
        switch (state) {
        case TavrelEnums.RegistrationState.Ok: return "Online"
        case TavrelEnums.RegistrationState.Failed: return "Error"
        case TavrelEnums.RegistrationState.Progress:
        case TavrelEnums.RegistrationState.Refreshing: return "Connecting"
        default: return "Offline"
        }
    }

    model: AccountProxy {}
    delegate: Item {
        id: row

        required property var modelData
        property int clicks: 0
        readonly property var displayName: UtilsCpp.getDisplayName(modelData.core.identityAddress)

        width: root.width
        height: 50

        Row {
            spacing: 10
            Image {
                width: 50
                height: 50
                source: row.modelData.core.pictureUri
            }
            Text {
                text: UtilsCpp.maskPhone(row.displayName ? row.displayName.value : "", SettingsCpp.privacyMode)
                font: Typography.p1
            }
            Text {
                text: root.stateWord(row.modelData.core.registrationState)
                font: Typography.p1
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                ++row.clicks
                row.modelData.core.pictureUri = row.clicks % 2 === 0 ? AppIcons.loginImage : AppIcons.eyeShow
                console.debug("[ProtoAccounts] Account Select: " + [row.modelData.core.contactAddress,
                              row.modelData.core.identityAddress, row.modelData.core.pictureUri,
                              row.modelData.core.registrationState].join(" / "))
            }
        }
    }
}
