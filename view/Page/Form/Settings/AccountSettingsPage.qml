import QtQuick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// "My account": one family, the account's details. Leaving asks about the account's own
// unsaved changes first; the opener then closes the page.
AbstractSettingsMenu {
    id: root

    property var account: null

    signal accountRemoved()

    objectName: "accountSettingsPage"
    layoutsPath: "qrc:/qt/qml/Tavrel/view/Page/Layout/Settings"
    titleText: Utils.textOr(qsTr("drawer_menu_manage_account"), "drawer_menu_manage_account", "My account")
    families: [
        {
            "title": Utils.textOr(qsTr("settings_general_title"), "settings_general_title", "General"),
            "layout": "AccountSettingsGeneralLayout",
            "model": root.account
        }
    ]

    onGoBackRequested: {
        const core = account ? account.core : null
        if (!core || core.isSaved) {
            goBack()
            return
        }
        UtilsCpp.getMainWindow().showConfirmationLambdaPopup(
            Utils.textOr(qsTr("contact_editor_popup_abort_confirmation_title"), "contact_editor_popup_abort_confirmation_title",
                         "Unsaved changes"),
            Utils.textOr(qsTr("contact_editor_popup_abort_confirmation_message"), "contact_editor_popup_abort_confirmation_message",
                         "You have unsaved changes. If you leave this page, your changes will be lost. Do you want to save your changes before continuing?"),
            "",
            function (answer) {
                if (answer === 1)
                    core.save()
                else
                    core.undo()
                root.goBack()
            },
            Utils.textOr(qsTr("contact_editor_dialog_abort_confirmation_do_not_save"), "contact_editor_dialog_abort_confirmation_do_not_save",
                         "Do not save"),
            Utils.textOr(qsTr("contact_editor_dialog_abort_confirmation_save"), "contact_editor_dialog_abort_confirmation_save", "Save"))
    }

    Connections {
        target: root.account ? root.account.core : null
        ignoreUnknownSignals: true

        function onRemoved(): void {
            root.accountRemoved()
        }
    }
}
