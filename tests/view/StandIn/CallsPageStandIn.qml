import QtQuick

// Stand-in of the calls page for its history pane: what the pane reads and calls, doing
// nothing; the dial latch is the owner's.
Item {
    property var account: null
    property var deleteHistoryPopup: null
    property var dialLatch: null
    readonly property string inFlightDialTarget: dialLatch ? dialLatch.target : ""
    property bool userSelectedHistoryRow: false
    property var selectedRowHistoryGui: null
    property Item listStackView: null
    property var rightPanelStackView: null

    signal listViewUpdated()
    signal goToCallForwardSettings()

    function historyListView(): var { return null }
    function dialVoicemail(address: string): bool { return false }
    function dialNumber(number: string, saveLastDialed: bool, options: var): bool { return false }
    function dialStored(address: string, options: var): bool { return false }
    function resetToDialer(): void {}
    function preDialPrefetch(address: string): void {}
    function retryPendingSelect(): void {}
    function updateRightPanel(): void {}
}
