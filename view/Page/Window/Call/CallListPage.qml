import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The call-list page of the side panel: every call with its hold and end actions and, when the
// calls can be joined, the merge button at the bottom of the panel.
ColumnLayout {
    id: root

    objectName: "callListPanel"
    width: mainWindow.rightPanel.contentLoader.width
    height: mainWindow.rightPanel.contentItemHeight
    spacing: 0
    Keys.onEscapePressed: event => {
        mainWindow.rightPanel.visible = false
        event.accepted = true
    }

    RoundedPane {
        id: callListPane

        visible: callList.contentHeight > 0
        Layout.fillWidth: true
        Layout.maximumHeight: mainWindow.rightPanel.height
        Layout.topMargin: Utils.getSizeWithScreenRatio(15)
        Layout.bottomMargin: Utils.getSizeWithScreenRatio(16)
        Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
        leftPadding: Utils.getSizeWithScreenRatio(16)
        rightPadding: Utils.getSizeWithScreenRatio(6)
        topPadding: Utils.getSizeWithScreenRatio(15)
        bottomPadding: Utils.getSizeWithScreenRatio(16)
        contentItem: CallListView {
            id: callList
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(0, mainWindow.rightPanel.contentItemHeight
                                            - (callListPane.visible ? callListPane.height + Utils.getSizeWithScreenRatio(31) : 0)
                                            - (mergeCallsButton.visible ? mergeCallsButton.height + Utils.getSizeWithScreenRatio(16) : 0))
    }
    IconLabelButton {
        id: mergeCallsButton

        objectName: "mergeCallsButton"
        visible: mainWindow.callCount >= 2 && mainWindow.callsConnected && !mainWindow.callsModel.haveNonAdminMeeting
                 && !mainWindow.conference
        enabled: !mainWindow.mergeInFlight
        Layout.fillWidth: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
        Layout.bottomMargin: Utils.getSizeWithScreenRatio(16)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(50)
        topPadding: 0
        bottomPadding: 0
        centerContent: true
        style: ButtonStyle.main
        radius: Math.ceil(height / 2)
        spacing: Utils.getSizeWithScreenRatio(10)
        icon.source: AppIcons.usersThree
        icon.width: Utils.getSizeWithScreenRatio(16)
        icon.height: Utils.getSizeWithScreenRatio(16)
        textSize: Typography.b2.pixelSize
        textWeight: Typography.b2.weight
        text: Utils.textOr(qsTr("call_action_merge_calls"), "call_action_merge_calls", "Merge calls")
        Accessible.name: text
        onClicked: mainWindow.initiateMergeCalls()
    }
}
