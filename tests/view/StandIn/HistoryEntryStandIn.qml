import QtQuick
import Tavrel

// Stand-in of one call-history entry's core: the properties a history row and the details
// header read, and the favourite request, recorded and answered as the history answers it.
QtObject {
    property string remoteAddress: "sip:5551234567@example.org"
    property string displayName: "5551234567"
    property string remoteNumber: ""
    property bool isOutgoing: false
    property bool isMissed: false
    property bool isDnd: false
    property bool canFavorite: true
    property bool isFavorite: false
    property bool isConference: false
    property bool hasChat: false
    property var conferenceInfo: null
    property date date: new Date()
    property int status: TavrelEnums.CallStatus.Success
    property bool isNotConnected: false
    property bool invalidNumber: false
    property int outcomeReason: 0
    // The words the history's core gives the reason.
    property string outcomeText: invalidNumber ? "Invalid number"
                                               : (["", "No answer", "Busy", "Rejected", "Cancelled", "Not found", "Unreachable"][outcomeReason] ?? "")
    property int attemptCount: 0
    property string voicemailDropText: ""
    property var favoriteRequests: []

    function lSetFavorite(favorite: bool): void {
        favoriteRequests = favoriteRequests.concat([favorite])
        isFavorite = favorite
    }
}
