import QtQuick
import RoleCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The call window's header button that asks to open or close the agent-mode panel; shown when
// the role allows the panel and the window has a call ready for it. What asking means (and the
// checked look while the panel shows) is the window's.
Button {
    id: root

    property bool callReady: false

    signal panelRequested()

    objectName: "agentModeButton"
    visible: RoleCpp.features.agentPanel && callReady
    text: "AI"
    checkable: true
    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusSm ?? 8)
    implicitWidth: Utils.getSizeWithScreenRatio(44)
    implicitHeight: Utils.getSizeWithScreenRatio(36)
    style: ButtonStyle.checkable
    Accessible.name: "open agent mode panel"
    onClicked: panelRequested()
}
