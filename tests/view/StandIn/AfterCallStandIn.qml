import QtQuick

// Stand-in of the after-call outcome object, for renders only: the values the card draws. The
// card's behaviour is tested over the real object in tst_CallCentrePanels.
QtObject {
    property bool visible: true
    property var outcomes: [{ number: 1, label: "Sale" }, { number: 2, label: "Call back later" },
                            { number: 3, label: "Not interested" }, { number: 4, label: "Wrong number" }]
    property int selectedIndex: -1
    property string notes: ""
    property bool callbackAvailable: true
    property bool callbackEnabled: false
    property string callbackDate: ""
    property string callbackTime: ""
    property string destinationZoneLabel: "America/New York (UTC-05:00)"
    property bool canSave: selectedIndex >= 0
    property string saveError: ""
    function select(n) { if (n < 1 || n > outcomes.length) return false; selectedIndex = n - 1; return true }
    function dismiss() { visible = false }
    function save() { return canSave }
}
