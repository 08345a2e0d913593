import QtQuick

// Keeps a combo box (entries: off, 1, 7 and 30 days) and a number of days in step without ever
// binding the box's currentIndex: the days move the box, and each pick of the user is reported
// through selected(). Storing the value is the user's business.
QtObject {
    id: root

    property var control
    property int days: 0
    readonly property var choices: [0, 1, 7, 30]
    property bool initialized: false
    property bool synchronizing: false
    // Follows the control; the binding's own index assignments are not reported.
    property var observer: Connections {
        target: root.control ?? null
        ignoreUnknownSignals: true
        function onCurrentIndexChanged() {
            if (!root.initialized || root.synchronizing)
                return
            const index = root.control.currentIndex
            if (index >= 0 && index < root.choices.length)
                root.selected(root.choices[index])
        }
    }

    signal selected(int value)

    function synchronize(): void {
        if (control === undefined || control === null)
            return
        synchronizing = true
        const index = choices.indexOf(days)
        control.currentIndex = index === -1 ? 0 : index
        synchronizing = false
    }

    onDaysChanged: {
        if (initialized)
            synchronize()
    }
    onControlChanged: {
        if (initialized)
            synchronize()
    }
    // Once the rest of the creation is done, the first synchronisation ends the waiting state.
    Component.onCompleted: Qt.callLater(function () {
        root.synchronize()
        root.initialized = true
    })
}
