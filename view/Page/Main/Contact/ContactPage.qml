import QtQuick
import Tavrel

// PLACEHOLDER of the contacts page: its title and the two requests the main layout makes of it,
// kept so that a screen test can see them.
PlaceholderPage {
    id: root

    // An address whose contact to select; taken and cleared at once (the placeholder has no
    // list to wait for).
    property string initialFriendToDisplay: ""
    property string selectedAddress: ""
    property var newContactRequest: null

    function createContact(name: string, address: string): void {
        newContactRequest = { "name": name, "address": address }
    }

    objectName: "contactPage"
    title: "Contacts"

    onInitialFriendToDisplayChanged: {
        if (initialFriendToDisplay === "")
            return
        selectedAddress = initialFriendToDisplay
        initialFriendToDisplay = ""
    }
}
