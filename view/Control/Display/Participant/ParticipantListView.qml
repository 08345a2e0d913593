import QtQuick
import Tavrel

// PLACEHOLDER of the participant displays' list of a meeting: its members, empty until the
// conferences land.
ListView {
    id: root

    property var call: null

    signal addParticipantRequested()

    model: []
}
