import QtQuick
import Tavrel

// PLACEHOLDER of the meeting screens' participant picker until the meetings land: no picker on
// screen, only the selection its users read and write.
FocusScope {
    property color searchBarColor: DefaultStyle.surfaceControl
    property color searchBarBorderColor: DefaultStyle.borderDefault
    property var selectedParticipants: []
    readonly property int selectedParticipantsCount: selectedParticipants ? selectedParticipants.length : 0
}
