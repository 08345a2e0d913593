import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T

// The edge-server choice: the current choice in one line, a popup listing every server by city
// with its ping, a quality dot and the "Fastest" tag, automatic choice, pinning and a new test;
// below it the error of storing the choice and a waiting sign-in's offer to use the fastest
// server. Everything is the edge status object's (`backend`); each action is one of its calls,
// answered later by a new picker state.
ColumnLayout {
    id: root

    property var backend: null
    readonly property alias focusTarget: selectorButton
    property Item nextFocusItem: null
    readonly property bool callActive: !!backend && backend.callActive === true

    function qualityColor(quality: string): var {
        switch (quality) {
        case "green": return "#77c84a"
        case "amber": return "#efb64c"
        case "red": return "#e56565"
        default: return "#8c9388"
        }
    }
    function pingText(row: var): string {
        if (row.state === "testing")
            return qsTr("Testing\u2026")
        if (row.ping >= 0)
            return qsTr("%1 ms").arg(row.ping)
        return qsTr("Unreachable")
    }

    spacing: 6
    implicitWidth: 340

    Text {
        text: qsTr("Server")
        color: "#f5f3ed"
        font.pixelSize: 14
    }
    Basic.Button {
        id: selectorButton

        objectName: "serverPickerButton"
        Layout.fillWidth: true
        enabled: root.backend !== null
        text: root.backend ? root.backend.serverSummary : qsTr("Automatic (fastest) \u00B7 Testing\u2026")
        Accessible.name: qsTr("Server") + ": " + text
        KeyNavigation.tab: root.nextFocusItem
        contentItem: Text {
            textFormat: Text.PlainText
            text: selectorButton.text
            color: "#f5f3ed"
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            border.width: 1
            border.color: "#69755b"
            color: selectorButton.activeFocus ? "#30352a" : "#171916"
        }
        onClicked: popup.open()
    }
    Text {
        objectName: "serverPreferenceError"
        Layout.fillWidth: true
        visible: text !== ""
        textFormat: Text.PlainText
        text: root.backend ? root.backend.secureErrorText : ""
        wrapMode: Text.WordWrap
        color: "#e56565"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Text {
        objectName: "serverFallbackOffer"
        Layout.fillWidth: true
        visible: root.backend !== null && text !== ""
        textFormat: Text.PlainText
        text: root.backend ? root.backend.fallbackOffer : ""
        wrapMode: Text.WordWrap
        color: "#f5f3ed"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    RowLayout {
        objectName: "serverFallbackButtons"
        visible: root.backend !== null && root.backend.fallbackOffer !== ""
        spacing: 6

        Basic.Button {
            objectName: "acceptFastest"
            enabled: root.backend !== null && !root.callActive
            text: qsTr("Use fastest")
            Accessible.name: text
            onClicked: root.backend.acceptFallback()
        }
        Basic.Button {
            objectName: "dismissFastest"
            text: qsTr("Cancel")
            Accessible.name: text
            onClicked: root.backend.dismissFallback()
        }
    }

    Basic.Popup {
        id: popup

        // The list is made when the popup first opens, and kept: a closed picker shows none of it.
        property bool contentMade: false
        readonly property Item overlay: T.Overlay.overlay
        readonly property point origin: {
            // Re-read when the popup opens or the window changes size.
            void(opened)
            void(overlay ? overlay.width + overlay.height : 0)
            return overlay ? selectorButton.mapToItem(overlay, 0, selectorButton.height) : Qt.point(0, 0)
        }

        objectName: "serverPickerPopup"
        parent: overlay
        width: overlay ? Math.min(root.width, overlay.width - 24) : root.width
        height: overlay ? Math.min(420, overlay.height - 24) : 420
        x: overlay ? Math.max(12, Math.min(origin.x, overlay.width - width - 12)) : 0
        y: overlay ? Math.max(12, Math.min(origin.y, overlay.height - height - 12)) : 0
        padding: 10
        modal: false
        background: Rectangle {
            color: "#171916"
            border.width: 1
            border.color: "#69755b"
            radius: 6
        }

        onAboutToShow: contentMade = true
        contentItem: Loader {
            active: popup.contentMade
            sourceComponent: popupContent
        }

        Component {
            id: popupContent

            ColumnLayout {
                spacing: 6

                Basic.Button {
                    objectName: "serverAutomatic"
                    Layout.fillWidth: true
                    enabled: root.backend !== null && !root.callActive
                    text: qsTr("Automatic (fastest)")
                    Accessible.name: text
                    onClicked: {
                        root.backend.chooseAutomatic()
                        popup.close()
                    }
                }
                ListView {
                    id: rows

                    objectName: "serverRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: root.backend ? root.backend.serverRows : []
                    Basic.ScrollBar.vertical: Basic.ScrollBar {}

                    delegate: Basic.ItemDelegate {
                        id: serverRow

                        required property var modelData
                        required property int index

                        objectName: "serverRow_" + modelData.code
                        width: ListView.view.width
                        height: 42
                        enabled: modelData.eligible === true && root.backend !== null && !root.callActive
                        checkable: true
                        checked: modelData.selected === true
                        highlighted: modelData.selected === true
                        Accessible.name: modelData.city + ", " + root.pingText(modelData)
                                         + (modelData.fastest === true ? ", " + qsTr("Fastest") : "")
                        Accessible.description: modelData.selected === true ? qsTr("Selected") : ""
                        contentItem: RowLayout {
                            spacing: 8
                            // A server that cannot be pinned stays listed, dimmed.
                            opacity: serverRow.enabled ? 1 : 0.5

                            Rectangle {
                                objectName: "serverQualityDot"
                                implicitWidth: 8
                                implicitHeight: 8
                                radius: 4
                                color: root.qualityColor(serverRow.modelData.quality)
                                Accessible.ignored: true
                            }
                            Text {
                                objectName: "serverCity"
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: serverRow.modelData.city
                                color: "#f5f3ed"
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "serverFastestTag"
                                visible: serverRow.modelData.fastest === true
                                text: qsTr("Fastest")
                                color: "#b9e57c"
                                font.pixelSize: 11
                            }
                            Text {
                                objectName: "serverPing"
                                text: root.pingText(serverRow.modelData)
                                color: "#f5f3ed"
                                font.pixelSize: 12
                            }
                        }
                        // The Basic highlight is near white, under which the light row text would
                        // vanish: the pinned row takes the selector's own focused shade instead.
                        background: Rectangle {
                            color: serverRow.highlighted ? "#30352a" : serverRow.hovered ? "#1f221c" : "transparent"
                            border.width: serverRow.visualFocus ? 1 : 0
                            border.color: "#69755b"
                            radius: 4
                        }
                        // The row shows the backend's choice, never a toggle of its own.
                        onClicked: {
                            checked = Qt.binding(() => serverRow.modelData.selected === true)
                            root.backend.chooseServer(modelData.code)
                            popup.close()
                        }
                    }
                }
                Basic.Button {
                    objectName: "testServersAgain"
                    Layout.fillWidth: true
                    enabled: root.backend !== null && root.backend.scanning !== true
                    text: root.backend && root.backend.scanning ? qsTr("Testing\u2026") : qsTr("Test again")
                    Accessible.name: text
                    onClicked: root.backend.testAgain()
                }
            }
        }
    }
}
