import QtQuick
import QtQuick.Layouts
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The new-call form of the call window's side panel: the creation form with the
// hide-my-number switch and its Call button and, when asked for, the ongoing calls above it for
// a transfer.
CreationFormLayout {
    id: root

    property bool displayCurrentCalls: false
    // The ongoing calls other than the current one, as the transfer list shows them.
    readonly property int currentCallsCount: transferList.count

    signal transferCallToAnotherRequested(var dest)

    objectName: "newCallForm"
    searchBarObjectName: "newCallSearchBar"
    hideMyNumberVisible: true
    callButtonVisible: true
    startGroupButtonText: Utils.textOr(qsTr("call_start_group_call_title"), "call_start_group_call_title", "Group call")
    startGroupButtonVisible: !SettingsCpp.disableMeetingsFeature
    topLayoutVisible: displayCurrentCalls && currentCallsCount > 0
    topContent: [
        Text {
            visible: root.currentCallsCount > 0
            identityText: Utils.textOr(qsTr("call_transfer_active_calls_label"), "call_transfer_active_calls_label", "Ongoing call")
            font.pixelSize: Typography.h4.pixelSize
            font.weight: Typography.h4.weight
            color: DefaultStyle.main2_900
            Accessible.role: Accessible.Heading
            Accessible.name: text
        },
        Flickable {
            id: transferScroll

            objectName: "newCallTransferScroll"
            Layout.fillWidth: true
            // Aligned with the search bar under it.
            Layout.rightMargin: root.searchBarRightMaring
            Layout.preferredHeight: transferPane.height
            Layout.maximumHeight: root.height / 2
            contentWidth: width
            contentHeight: transferPane.height
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            RoundedPane {
                id: transferPane

                anchors.left: parent.left
                anchors.right: parent.right
                contentItem: CallListView {
                    id: transferList

                    objectName: "newCallTransferList"
                    isTransferList: true
                    interactive: false
                    onTransferCallToAnotherRequested: dest => root.transferCallToAnotherRequested(dest)
                }
            }
        }
    ]
}
