import QtQuick

// Stand-in of EdgeStatusCpp: its picker properties and calls, recorded.
QtObject {
    property string serverSummary: "Automatic: Paris \u00B7 23 ms"
    property var serverRows: []
    property bool scanning: false
    property bool callActive: false
    property string fallbackOffer: ""
    property string secureErrorText: ""
    property var calls: []
    function chooseServer(code) { calls = calls.concat(["pin " + code]) }
    function chooseAutomatic() { calls = calls.concat(["automatic"]) }
    function testAgain() { calls = calls.concat(["scan"]) }
    function acceptFallback() { calls = calls.concat(["accept"]) }
    function dismissFallback() { calls = calls.concat(["dismiss"]) }
}
