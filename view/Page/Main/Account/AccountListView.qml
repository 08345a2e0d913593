import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Qt.labs.platform as Platform
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The account list of the main layout's avatar popup: one row per line, the default one
// selected; a click makes a line the default, its avatar takes a new picture, its settings
// button asks the host to edit it; the last entry adds an account while the limit allows.
FocusScope {
    id: root

    property var popupId: null
    // Dials a line's own voicemail box (an address) for the cards; null: the window's dispatch.
    property var voicemailDialer: null
    readonly property real childrenWidth: Utils.getSizeWithScreenRatio(517)
    readonly property alias accounts: accountProxy

    signal addAccountRequest()
    signal editAccount(var account)

    // Up and Down go to the previous and next shown entry (the rows, then the add entry),
    // around the ends.
    function moveFrom(entry: Item, event: var): void {
        const shown = []
        for (let i = 0; i < rows.children.length; ++i) {
            const child = rows.children[i]
            if (child.visible && child.activeFocusOnTab)
                shown.push(child)
        }
        if (addAccountButton.visible)
            shown.push(addAccountButton)
        const index = shown.indexOf(entry)
        if (index < 0 || shown.length === 0)
            return
        const step = event.key === Qt.Key_Up ? shown.length - 1 : 1
        shown[(index + step) % shown.length].forceActiveFocus(event.key === Qt.Key_Up ? Qt.BacktabFocusReason
                                                                                         : Qt.TabFocusReason)
        event.accepted = true
    }

    implicitWidth: entries.implicitWidth
    implicitHeight: entries.implicitHeight

    AccountProxy {
        id: accountProxy
    }

    ColumnLayout {
        id: entries

        anchors.fill: parent
        spacing: Utils.getSizeWithScreenRatio(16)

        // The rows sit in a column of their own: every rebuild of the account list replaces
        // them all, and a layout that holds such rows directly kept laying out rows already
        // deleted when the popup opened right after a rebuild (a crash). The layout's own
        // children never change.
        Column {
            id: rows

            objectName: "accountRows"
            spacing: Utils.getSizeWithScreenRatio(5)
            Layout.preferredWidth: root.childrenWidth
            visible: accountRepeater.count > 0
            Layout.bottomMargin: Utils.getSizeWithScreenRatio(5) - entries.spacing

            Repeater {
                id: accountRepeater

                model: accountProxy

                delegate: Contact {
                    id: row

                    required property var modelData

                    objectName: "accountRow"
                    account: modelData
                    voicemailDialer: root.voicemailDialer
                    isSelected: accountProxy.defaultAccount !== null && modelData !== null
                                && accountProxy.defaultAccount.core === modelData.core
                    hoverEnabled: true
                    style: ButtonStyle.whiteSelected
                    width: root.childrenWidth
                    Keys.onUpPressed: event => root.moveFrom(row, event)
                    Keys.onDownPressed: event => root.moveFrom(row, event)
                    onBackgroundClicked: modelData.core.lSetDefaultAccount()
                    onAvatarClicked: pictureDialog.open()
                    onEdit: root.editAccount(modelData)

                    FileDialog {
                        id: pictureDialog

                        fileMode: FileDialog.OpenFile
                        currentFolder: Platform.StandardPaths.standardLocations(Platform.StandardPaths.PicturesLocation)[0] ?? ""
                        onAccepted: {
                            const uri = UtilsCpp.createAvatar(selectedFile)
                            if (uri !== "")
                                row.modelData.core.pictureUri = uri
                        }
                    }
                }
            }
        }
        HorizontalBar {
            objectName: "addAccountSeparator"
            visible: addAccountButton.visible
            color: DefaultStyle.main2_300
            Layout.fillWidth: true
        }
        IconLabelButton {
            id: addAccountButton

            objectName: "addAccountEntry"
            visible: SettingsCpp.maxAccount === 0 || SettingsCpp.maxAccount > accountProxy.count
            text: Utils.textOr(qsTr("add_an_account"), "add_an_account", "Add an account")
            icon.source: AppIcons.plusCircle
            icon.width: Utils.getSizeWithScreenRatio(32)
            icon.height: Utils.getSizeWithScreenRatio(32)
            Layout.fillWidth: true
            Accessible.name: text
            Keys.onUpPressed: event => root.moveFrom(addAccountButton, event)
            Keys.onDownPressed: event => root.moveFrom(addAccountButton, event)
            onClicked: root.addAccountRequest()
        }
    }
}
