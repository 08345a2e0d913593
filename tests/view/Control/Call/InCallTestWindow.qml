import QtQuick
import QtQuick.Controls.Basic as Control
import AnnouncerCpp
import Tavrel

// Test fixture, not a product window: stands in for the call window around one in-call
// document at a time (the call window is built later), offering the members the documents
// reach by the name mainWindow, and recording the toasts, announcements and end requests.
Control.ApplicationWindow {
    id: mainWindow

    property var call: null
    property bool callTerminatedByUser: false
    property var toasts: []
    property var announcements: []
    property var endedCalls: []
    property alias document: documentLoader.sourceComponent
    readonly property alias loaded: documentLoader.item
    readonly property alias keypadButton: keypadButton
    readonly property alias dtmfPad: dtmfPad

    function showInformationPopup(title, description, isSuccess) {
        toasts.push({ "title": title, "description": description, "isSuccess": isSuccess === undefined ? true : isSuccess })
        toastsChanged()
    }
    function endCall(call) {
        endedCalls.push(call)
        endedCallsChanged()
        if (call)
            call.core.lTerminate()
    }
    // A call list row's end: that call only.
    function endOneCall(call) {
        endCall(call)
    }
    function show(name) {
        documentLoader.sourceComponent = null
        documentLoader.sourceComponent = ({ "layout": layoutComponent, "list": listComponent, "transferList": transferListComponent,
                                            "layoutForm": layoutFormComponent, "stats": statsComponent, "media": mediaComponent,
                                            "encryption": encryptionComponent, "screencast": screencastComponent,
                                            "none": null })[name]
    }

    width: 1000
    height: 680
    visible: true
    color: DefaultStyle.surfaceCanvas

    Connections {
        target: AnnouncerCpp
        function onAnnounced(target, message, politeness) {
            mainWindow.announcements.push({ "message": message, "politeness": politeness })
            mainWindow.announcementsChanged()
        }
    }

    Loader {
        id: documentLoader
        objectName: "documentLoader"
        anchors.fill: parent
        anchors.margins: 20
        anchors.bottomMargin: 80
    }
    // The dock's keypad button the pad floats over.
    Control.Button {
        id: keypadButton
        objectName: "keypadButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: 56
        height: 48
        text: "#"
        onClicked: dtmfPad.visible ? dtmfPad.close() : dtmfPad.open()
        DtmfPadPopup {
            id: dtmfPad
            objectName: "dtmfPad"
            call: mainWindow.call
        }
    }

    Component { id: layoutComponent; CallLayout { call: mainWindow.call; callTerminatedByUser: mainWindow.callTerminatedByUser } }
    Component { id: listComponent; CallListView { width: 400 } }
    Component { id: transferListComponent; CallListView { width: 400; isTransferList: true } }
    Component { id: layoutFormComponent; ChangeLayoutForm { width: 400; height: 300; call: mainWindow.call } }
    Component { id: statsComponent; CallStatistics { width: 400; call: mainWindow.call } }
    Component { id: mediaComponent; MultimediaSettings { width: 420; call: mainWindow.call } }
    Component { id: encryptionComponent; EncryptionSettings { width: 400; call: mainWindow.call } }
    Component {
        id: screencastComponent
        ScreencastSettings {
            width: 420
            call: mainWindow.call
            screens: [{ "name": "Screen one", "screenIndex": 0 }]
            windows: [{ "name": "Editor", "windowId": 4242 }, { "name": "", "windowId": 4343 }]
        }
    }
}
