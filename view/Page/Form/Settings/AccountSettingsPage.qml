import QtQml
import QtQuick
import Tavrel

// PLACEHOLDER of the account settings: its title, the account it edits, its back control, and
// accountRemoved when the account's core reports its removal.
PlaceholderPage {
    id: root

    property var account: null

    signal accountRemoved()

    objectName: "accountSettingsPage"
    title: "My account"
    backVisible: true

    Connections {
        target: root.account ? root.account.core : null
        ignoreUnknownSignals: true

        function onRemoved(): void {
            root.accountRemoved()
        }
    }
}
