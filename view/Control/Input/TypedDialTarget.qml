import QtQuick
import UtilsCpp

// Whom a search field that also dials names, read with the contact list that searches what it
// holds: a typed number or service code; else the contact the list settles on (the one
// highlighted, or the only match); else an extension of the line ("agent2") or an address
// ("agent2@host"), taken once the contacts were searched for the word and none matched. The
// transfer page and the call window's new-call page read their target here.
QtObject {
    id: root

    // The search field (rawText as typed, text as settled) and its contact list.
    required property var searchBar
    required property var contactList

    readonly property string rawText: searchBar ? searchBar.rawText : ""
    readonly property string settledText: searchBar ? searchBar.text : ""
    readonly property string dialNumber: UtilsCpp.sanitizeDialInput(rawText)
    readonly property bool hasNumber: dialNumber !== "" && /[0-9*#]/.test(dialNumber)
    readonly property string typedAddress: hasNumber ? "" : UtilsCpp.dialAddressInput(rawText)
    // The contact list has searched the settled text of the field.
    readonly property bool contactSearchSettled: !!contactList && !contactList.loading
                                                 && contactList.searchText === settledText && settledText === rawText
    // A word alone may be a contact's name: it is taken as an extension only once the contacts
    // have been searched for it and none was found.
    readonly property string addressTarget: typedAddress === "" ? ""
                                            : typedAddress.indexOf("@") >= 0 || (contactSearchSettled && contactList.count === 0)
                                              ? typedAddress : ""
    readonly property string contactTarget: hasNumber ? "" : resolveUnambiguousContact()
    // What a dial or transfer goes to now; empty while the field names nobody (yet).
    readonly property string target: hasNumber ? dialNumber : contactTarget !== "" ? contactTarget : addressTarget
    readonly property bool hasTarget: target !== ""
    // Typed text that reaches nobody: the page says what the field takes.
    readonly property bool unreadable: rawText.trim() !== "" && !hasTarget && contactSearchSettled && contactList.count === 0
    readonly property bool severalContacts: !hasTarget && contactSearchSettled && contactList.count > 1 && rawText.trim() !== ""

    // A number or service code goes to the gate as a number; an extension or address as an
    // address (one that holds a number is judged by that number).
    function isNumberTarget(text: string): bool {
        return UtilsCpp.sanitizeDialInput(text) !== ""
    }
    // The contact's first number as it is stored, with its country code: the presentation form
    // is written for the eye, national where the line's country allows, and loses the code.
    function storedContactNumber(core: var): string {
        const numbers = core && core.phoneNumbers ? core.phoneNumbers : []
        for (let i = 0; i < numbers.length; ++i) {
            const number = numbers[i] && numbers[i].address ? UtilsCpp.sanitizeDialInput(String(numbers[i].address)) : ""
            if (number !== "")
                return number
        }
        return ""
    }
    // A contact's number, else its address: a colleague known by an extension is reached there.
    function contactDialTarget(contact: var): string {
        if (!contact || !contact.core)
            return ""
        const address = contact.core.defaultAddress ? String(contact.core.defaultAddress) : ""
        const fromAddress = UtilsCpp.sanitizeDialInput(address)
        if (fromAddress !== "")
            return fromAddress
        const stored = storedContactNumber(contact.core)
        if (stored !== "")
            return stored
        const fromNumber = UtilsCpp.sanitizeDialInput(contact.core.presentationNumber ? String(contact.core.presentationNumber) : "")
        if (fromNumber !== "")
            return fromNumber
        return UtilsCpp.dialAddressInput(address)
    }
    function resolveUnambiguousContact(): string {
        if (!contactList)
            return ""
        if (contactList.highlightedContact)
            return contactDialTarget(contactList.highlightedContact)
        const trimmed = settledText.trim()
        if (trimmed === "" || trimmed === "*")
            return ""
        if (!contactList.loading && contactList.searchText === settledText && contactList.count === 1) {
            const first = contactList.getFirstContact()
            if (first && first.searchResultItem)
                return contactDialTarget(first.searchResultItem)
        }
        return ""
    }
}
