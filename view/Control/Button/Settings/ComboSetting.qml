import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A combo box whose selection is bound to a named property of an owner holding one of its
// entries. Only the user's pick of an entry that differs from the owner's value is written.
ComboBox {
    id: root

    property string propertyName: ""
    property var propertyOwner
    property var propertyOwnerGui
    property alias entries: root.model
    readonly property var target: propertyOwnerGui !== undefined && propertyOwnerGui !== null ? propertyOwnerGui.core : propertyOwner

    oneLine: true
    Layout.preferredHeight: Utils.getSizeWithScreenRatio(49)
    currentIndex: matchingIndex()

    // The first entry equal to the owner's value, or -1.
    function matchingIndex(): int {
        return Utils.findIndex(model, function (entry) {
            return Utils.equalObject(entry, root.target[root.propertyName])
        })
    }
    // The owner's value when it is none of the entries (no device marked for ringing, say):
    // the closed control shows its text rather than nothing.
    readonly property var ownerValue: target ? target[propertyName] : undefined
    function showUnlistedValue(): void {
        if (currentIndex !== -1 || ownerValue === undefined || ownerValue === null)
            return
        const text = textOfEntry(ownerValue)
        if (text === undefined || text === null || String(text) === "")
            return
        shownText = String(text)
        displayedText = shownText
    }
    onOwnerValueChanged: showUnlistedValue()
    onCurrentIndexChanged: Qt.callLater(showUnlistedValue)
    Component.onCompleted: showUnlistedValue()
    // The base control selects its first entry when entries arrive; until the user picks,
    // the selection follows the owner's value.
    onCountChanged: Qt.callLater(function () {
        if (!root.userPicked)
            root.currentIndex = Qt.binding(root.matchingIndex)
    })

    // Only a pick writes: the base control's own choice of a first entry when entries arrive
    // must not reach the owner.
    onCurrentValueChanged: writeBack.when = userPicked && !Utils.equalObject(currentValue, target[propertyName])

    Binding {
        id: writeBack
        target: root.target ?? null
        property: root.propertyName
        value: root.currentValue
        when: false
    }
}
