import QtQuick
import QtQuick.Window
import Tavrel

// Developer window: an avatar and a video item, created anew when it asks for a renderer.
Window {
    id: root

    width: 800
    height: 400
    visible: true

    Rectangle {
        anchors.centerIn: parent
        width: 200
        height: 300
        color: "grey"

        Avatar {
            anchors.centerIn: parent
            width: 100
            height: 100
            _address: "sip:placeholder@sip.rururarezov.example"
        }
        Loader {
            id: loader

            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            height: 100
            sourceComponent: Rectangle {
                color: "red"

                CameraGui {
                    id: camera

                    anchors.fill: parent
                    visible: isReady
                    onVisibleChanged: console.log("Ready?" + visible)
                    onRequestNewRenderer: {
                        console.log("Request new renderer")
                        resetTimer.restart()
                    }
                }
            }
        }
    }
    Timer {
        id: resetTimer

        interval: 1
        onTriggered: {
            loader.active = false
            loader.active = true
        }
    }
}
