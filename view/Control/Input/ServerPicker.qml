import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// PLACEHOLDER edge-server picker of the sign-in page, until the call-centre panels bring the
// real one: the caption, the backend's summary on the selector button (a click tests the
// servers again), its secure-connection error and its fallback offer ("Use fastest" or
// "Cancel"), which a waiting sign-in attempt needs answered. No list of servers.
ColumnLayout {
    id: root

    property var backend: null
    property Item nextFocusItem: null
    readonly property alias focusTarget: selectorButton

    implicitWidth: 340
    spacing: Utils.getSizeWithScreenRatio(6)

    Text {
        identityText: "Server"
        color: DefaultStyle.main2_600
        font.pixelSize: Typography.p2.pixelSize
        Accessible.ignored: true
    }
    MediumButton {
        id: selectorButton

        objectName: "serverPickerButton"
        Layout.fillWidth: true
        enabled: root.backend !== null
        style: ButtonStyle.secondary
        text: root.backend ? root.backend.serverSummary : ""
        Accessible.name: "Server: " + text
        KeyNavigation.tab: root.nextFocusItem
        onClicked: root.backend.testAgain()
    }
    Text {
        objectName: "serverPickerError"
        Layout.fillWidth: true
        visible: identityText !== ""
        identityText: root.backend ? root.backend.secureErrorText : ""
        color: DefaultStyle.danger_500_main
        font.pixelSize: Typography.p2.pixelSize
    }
    RowLayout {
        objectName: "serverPickerFallback"
        Layout.fillWidth: true
        visible: root.backend !== null && root.backend.fallbackOffer !== ""

        Text {
            Layout.fillWidth: true
            identityText: root.backend ? root.backend.fallbackOffer : ""
            color: DefaultStyle.main2_900
            font.pixelSize: Typography.p2.pixelSize
        }
        SmallButton {
            objectName: "serverPickerUseFastest"
            text: "Use fastest"
            style: ButtonStyle.main
            onClicked: root.backend.acceptFallback()
        }
        SmallButton {
            objectName: "serverPickerCancel"
            text: "Cancel"
            style: ButtonStyle.secondary
            onClicked: root.backend.dismissFallback()
        }
    }
}
