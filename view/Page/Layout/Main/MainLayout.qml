import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// STAND-IN for the signed-in main layout (rail, search bar, account area, pages), which is
// built on its own and replaces this file: the functions and signals the main window uses, and
// the "Sign out" entry, which removes every account and then signs the application out.
Rectangle {
    id: mainItem

    signal addAccountRequest()
    signal accountRemoved()

    function callCreated(): void {}
    function goToCallHistory(address: string): void {}
    function goToNewCall(): void {}
    function displayContactPage(contactAddress: string): void {}
    function createContact(name: string, contactAddress: string): void {}
    function displayChatPage(contactAddress: string): void {}
    function openChat(chat: var): void {}
    function scheduleMeeting(subject: string, addresses: var): void {}
    function signOut(): void {
        const all = accounts.getAll()
        for (let i = 0; i < all.length; ++i) {
            const account = all[i] && all[i].core ? all[i].core : all[i]
            if (account)
                account.removeAccount()
        }
        AppCpp.signOut()
    }

    color: DefaultStyle.grey_1000

    AccountProxy {
        id: accounts
    }

    BigButton {
        objectName: "signOutButton"
        anchors.centerIn: parent
        text: "Sign out"
        style: ButtonStyle.main
        onClicked: mainItem.signOut()
    }
}
