import QtQuick
import Tavrel

// PLACEHOLDER of the meeting screens' participant picker: an empty selection until the
// meetings land.
Item {
    property color searchBarColor: DefaultStyle.surfaceControl
    property color searchBarBorderColor: DefaultStyle.borderDefault
    readonly property var selectedParticipants: []
    readonly property int selectedParticipantsCount: 0
}
