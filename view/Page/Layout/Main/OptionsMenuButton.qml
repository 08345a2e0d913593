import QtQml
import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The application options menu of the main layout: account settings, do-not-disturb, settings,
// recordings, help, the wallboard, sign-out, quit and a new account. Sign-out asks every line to
// remove itself once; a latch of signOutLatchTimeoutMs refuses a repeated click meanwhile.
PopupButton {
    id: root

    required property var mainLayout
    readonly property var accountProxy: mainLayout.accountProxy
    readonly property alias signOutButton: signOutButton
    readonly property alias entries: menuColumn

    function entryText(key: string, english: string): string {
        return Utils.textOr(qsTr(key), key, english)
    }
    // Up and Down move between the shown entries, around the ends.
    function moveFrom(entry: Item, event: var): void {
        let index = -1
        for (let i = 0; i < menuColumn.children.length; ++i) {
            if (menuColumn.children[i] === entry)
                index = i
        }
        const target = event.key === Qt.Key_Up ? getPreviousItem(index) : getNextItem(index)
        if (target) {
            target.forceActiveFocus(event.key === Qt.Key_Up ? Qt.BacktabFocusReason : Qt.TabFocusReason)
            event.accepted = true
        }
    }
    function signOut(): void {
        if (signOutButton.signOutInFlight)
            return
        signOutButton.signOutInFlight = true
        close()
        const seen = signOutButton.removedAccountCores.slice()
        for (let row = accountProxy.count - 1; row >= 0; --row) {
            const account = accountProxy.getAt(row)
            const core = account ? account.core : null
            if (!core || typeof core.removeAccount !== "function")
                continue
            const known = seen.indexOf(core)
            // A line whose earlier removal ended in a failed registration is asked again.
            if (known >= 0 && core.registrationState === TavrelEnums.RegistrationState.Failed)
                seen.splice(known, 1)
            if (seen.indexOf(core) < 0) {
                seen.push(core)
                core.removeAccount()
            }
        }
        signOutButton.removedAccountCores = seen
        AppCpp.signOut()
    }
    function quit(): void {
        close()
        UtilsCpp.getMainWindow().askToQuit()
    }

    objectName: "mainOptionsButton"
    popUpTitle: entryText("application_options_accessible_name", "Application options")
    popup.width: Utils.getSizeWithScreenRatio(271)
    popup.padding: Utils.getSizeWithScreenRatio(14)
    popup.contentItem: FocusScope {
        implicitWidth: menuColumn.implicitWidth
        implicitHeight: menuColumn.implicitHeight
        Accessible.role: Accessible.PopupMenu
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Left || event.key === Qt.Key_Escape) {
                root.close()
                event.accepted = true
            }
        }

        ColumnLayout {
            id: menuColumn

            anchors.fill: parent
            spacing: Utils.getSizeWithScreenRatio(16)

            OptionsMenuEntry {
                objectName: "accountButton"
                menu: root
                visible: !SettingsCpp.hideAccountSettings
                text: root.entryText("drawer_menu_manage_account", "My account")
                icon.source: AppIcons.manageProfile
                onClicked: root.mainLayout.openAccountSettings(root.accountProxy.defaultAccount
                                                               ?? root.accountProxy.firstAccount())
            }
            OptionsMenuEntry {
                objectName: "dndButton"
                menu: root
                text: SettingsCpp.dnd ? root.entryText("contact_presence_status_disable_do_not_disturb", "Disable do not disturb")
                                      : root.entryText("contact_presence_status_enable_do_not_disturb", "Enable do not disturb")
                icon.source: AppIcons.bellDnd
                onClicked: {
                    root.close()
                    SettingsCpp.dnd = !SettingsCpp.dnd
                }
            }
            OptionsMenuEntry {
                objectName: "settingsButton"
                menu: root
                visible: !SettingsCpp.hideSettings
                text: root.entryText("settings_title", "Settings")
                icon.source: AppIcons.settings
                onClicked: root.mainLayout.openSettingsPage()
            }
            OptionsMenuEntry {
                objectName: "recordsButton"
                menu: root
                visible: !SettingsCpp.disableCallRecordings
                text: root.entryText("recordings_title", "Records")
                icon.source: AppIcons.recordFill
                onClicked: {
                    root.close()
                    root.mainLayout.openRecordPage()
                }
            }
            OptionsMenuEntry {
                objectName: "helpButton"
                menu: root
                text: root.entryText("help_title", "Help")
                icon.source: AppIcons.question
                onClicked: root.mainLayout.openHelpPage()
            }
            SupervisorWallboardEntry {
                id: supervisorButton

                Layout.fillWidth: true
                Keys.onUpPressed: event => root.moveFrom(supervisorButton, event)
                Keys.onDownPressed: event => root.moveFrom(supervisorButton, event)
                onOpenWallboardRequested: {
                    root.close()
                    root.mainLayout.openWallboardPage()
                }
            }
            OptionsMenuEntry {
                id: signOutButton

                property bool signOutInFlight: false
                property int signOutLatchTimeoutMs: 5000
                property var removedAccountCores: []

                objectName: "signOutButton"
                menu: root
                enabled: !signOutInFlight
                text: "Sign out"
                icon.source: AppIcons.signOut
                onClicked: root.signOut()
                onSignOutInFlightChanged: {
                    if (signOutInFlight)
                        menuSignOutLatchTimer.restart()
                    else
                        menuSignOutLatchTimer.stop()
                }

                Timer {
                    id: menuSignOutLatchTimer

                    interval: signOutButton.signOutLatchTimeoutMs
                    // Lines still listed when the latch runs out did not go: the user is told,
                    // and a new click asks again.
                    onTriggered: {
                        signOutButton.signOutInFlight = false
                        if (root.accountProxy.count > 0)
                            UtilsCpp.showInformationPopup("Sign out incomplete",
                                                          "Some lines are still signed in. Sign out again to retry.", false)
                    }
                }
                Connections {
                    target: root.accountProxy

                    function onCountChanged(): void {
                        if (root.accountProxy.count === 0) {
                            signOutButton.signOutInFlight = false
                            signOutButton.removedAccountCores = []
                        }
                    }
                    function onModelReset(): void {
                        signOutButton.signOutInFlight = false
                        signOutButton.removedAccountCores = []
                    }
                }
            }
            OptionsMenuEntry {
                objectName: "quitButton"
                menu: root
                text: root.entryText("help_quit_title", "Quit the app")
                icon.source: AppIcons.power
                onClicked: root.quit()
            }
            Rectangle {
                objectName: "addAccountSeparator"
                visible: addAccountButton.visible
                color: DefaultStyle.main2_400
                implicitHeight: 1
                Layout.fillWidth: true
            }
            OptionsMenuEntry {
                id: addAccountButton

                objectName: "addAccountButton"
                menu: root
                visible: SettingsCpp.maxAccount === 0 || SettingsCpp.maxAccount > root.accountProxy.count
                text: root.entryText("drawer_menu_add_account", "Add an account")
                icon.source: AppIcons.plusCircle
                onClicked: {
                    root.close()
                    root.mainLayout.addAccountRequest()
                }
            }
        }
    }
}
