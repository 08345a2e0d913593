import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic

// The Voicemail tab: the inbox list on the left, the selected message on the right
// (VoicemailDetailPane). Everything comes in through `core` and the colours; a call-back goes out
// as callBackRequested, which the host dials through its gate. The digits to dial are never shown.
Item {
    id: root

    property var core: null
    property color surfaceCanvasColor: "#000000"
    property color surfaceCardColor: "#111111"
    property color surfaceControlColor: "#161616"
    property color surfaceHoverColor: "#1F1F1F"
    property color surfaceWarningColor: "#1C1507"
    property color textPrimaryColor: "#F4F1E9"
    property color textSecondaryColor: "#A0A0A0"
    property color textMutedColor: "#8A8882"
    property color accentColor: "#C7F542"
    property color inkOnAccentColor: "#000000"
    property color borderColor: "#2A2A2A"
    property color dangerColor: "#FF6B6B"

    readonly property string state_: core ? core.state : "unavailable"
    readonly property bool hasList: state_ === "ready" || state_ === "empty"
    readonly property var selected: core ? core.selected : ({})
    readonly property bool hasSelection: core !== null && core.selectedId !== ""
    readonly property string selectedId_: core ? core.selectedId : ""
    property bool confirmDelete: false
    property bool callBackLatched: false
    property alias callBackUnlatch: unlatchTimer

    signal callBackRequested(string number)

    function callFailed(): void {
        callBackLatched = false
    }
    function clock(ms: real): string {
        let seconds = Math.floor(ms / 1000)
        if (!(seconds > 0))
            seconds = 0
        const minutes = Math.floor(seconds / 60)
        const rest = seconds % 60
        return minutes + ":" + (rest < 10 ? "0" : "") + rest
    }
    // The detail pane's call-back: one request per latch, the message paused before it.
    function callBack(): void {
        const number = selected.dialNumber ?? ""
        if (callBackLatched || number === "")
            return
        callBackLatched = true
        unlatchTimer.restart()
        if (core)
            core.pause()
        callBackRequested(number)
    }

    objectName: "voicemailPage"
    onSelectedId_Changed: confirmDelete = false
    Component.onDestruction: {
        if (core)
            core.pause()
    }

    Timer {
        id: unlatchTimer

        interval: 5000
        repeat: false
        onTriggered: root.callBackLatched = false
    }
    Rectangle {
        anchors.fill: parent
        color: root.surfaceCanvasColor
    }
    RowLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        Rectangle {
            objectName: "voicemailListPane"
            Layout.preferredWidth: 360
            Layout.fillHeight: true
            radius: 12
            color: root.surfaceCardColor
            border.color: root.borderColor
            border.width: 1

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Voicemail")
                        color: root.textPrimaryColor
                        font.pixelSize: 18
                        font.bold: true
                    }
                    Text {
                        objectName: "voicemailRefreshing"
                        visible: root.core !== null && root.core.refreshing && root.hasList
                        text: qsTr("Updating…")
                        color: root.textMutedColor
                        font.pixelSize: 12
                    }
                }
                VoicemailNote {
                    objectName: "voicemailStaleNote"
                    visible: root.hasList && root.core !== null && root.core.refreshFailed
                    color: root.surfaceWarningColor
                    textColor: root.textPrimaryColor
                    text: qsTr("Showing saved voicemail. Can't refresh right now.")
                }
                VoicemailNote {
                    objectName: "voicemailTranscriptionOff"
                    visible: root.hasList && root.core !== null && !root.core.transcriptionEnabled
                    color: root.surfaceControlColor
                    textColor: root.textSecondaryColor
                    text: qsTr("Transcription is turned off for your company.")
                }
                ListView {
                    id: list

                    objectName: "voicemailList"
                    visible: root.state_ === "ready"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 4
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.core ? root.core.model : null
                    Basic.ScrollBar.vertical: Basic.ScrollBar {}
                    delegate: VoicemailRow {
                        page: root
                        width: list.width
                    }
                }
                ColumnLayout {
                    visible: root.state_ !== "ready"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 8

                    Item {
                        Layout.fillHeight: true
                    }
                    Text {
                        objectName: "voicemailLoading"
                        visible: root.state_ === "loading"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Loading voicemail…")
                        color: root.textSecondaryColor
                        font.pixelSize: 14
                    }
                    Text {
                        objectName: "voicemailEmpty"
                        visible: root.state_ === "empty"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("No voicemail yet")
                        color: root.textPrimaryColor
                        font.pixelSize: 16
                        font.bold: true
                    }
                    Text {
                        objectName: "voicemailEmptyHint"
                        visible: root.state_ === "empty"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("When someone leaves you a message, it will show up here.")
                        color: root.textSecondaryColor
                        font.pixelSize: 13
                    }
                    Text {
                        objectName: "voicemailError"
                        visible: root.state_ === "error"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("Can't load voicemail. Check your connection.")
                        color: root.textPrimaryColor
                        font.pixelSize: 14
                    }
                    Basic.Button {
                        id: retry

                        objectName: "voicemailRetry"
                        visible: root.state_ === "error"
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("Try again")
                        Accessible.name: text
                        contentItem: Text {
                            text: retry.text
                            color: root.inkOnAccentColor
                            font.pixelSize: 13
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: 8
                            color: root.accentColor
                        }
                        onClicked: {
                            if (root.core)
                                root.core.refresh()
                        }
                    }
                    Text {
                        objectName: "voicemailUnavailable"
                        visible: root.state_ === "unavailable"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("Voicemail isn't available for this line yet.")
                        color: root.textSecondaryColor
                        font.pixelSize: 14
                    }
                    Item {
                        Layout.fillHeight: true
                    }
                }
            }
        }
        VoicemailDetailPane {
            page: root
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
