import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// PLACEHOLDER of the meeting screens' waiting room: the members the call window uses, the
// meeting's subject, and Join and Cancel, until the meetings land.
Item {
    id: root

    property var conferenceInfo: null
    property bool microEnabled: true
    property bool localVideoEnabled: true
    property bool settingsButtonChecked: false

    signal joinConfRequested(string uri)
    signal cancelJoiningRequested()
    signal cancelAfterJoinRequested()

    ColumnLayout {
        anchors.centerIn: parent
        spacing: Utils.getSizeWithScreenRatio(16)

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.conferenceInfo && root.conferenceInfo.core ? root.conferenceInfo.core.subject : ""
            textFormat: Text.PlainText
            color: DefaultStyle.textPrimary
            font: Typography.h3
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Utils.getSizeWithScreenRatio(10)

            MediumButton {
                objectName: "waitingRoomJoinButton"
                style: ButtonStyle.main
                text: qsTr("Join")
                onClicked: {
                    root.settingsButtonChecked = false
                    root.joinConfRequested(root.conferenceInfo && root.conferenceInfo.core ? root.conferenceInfo.core.uri : "")
                }
            }
            MediumButton {
                objectName: "waitingRoomCancelButton"
                style: ButtonStyle.secondary
                text: qsTr("Cancel")
                onClicked: root.cancelJoiningRequested()
            }
        }
    }
}
