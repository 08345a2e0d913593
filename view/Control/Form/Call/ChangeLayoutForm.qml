import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The three layouts of a conference call; a click asks the user to apply one, and the mark
// follows only the layout the call reports.
FocusScope {
    id: mainItem

    property var call: null
    property int conferenceLayout: call && call.core ? call.core.conferenceVideoLayout : TavrelEnums.ConferenceLayout.Grid
    signal changeLayoutRequested(int index)

    RoundedPane {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(16)
        contentItem: ColumnLayout {
            spacing: 0
            Repeater {
                model: [
                    { text: Utils.textOr(qsTr("conference_layout_grid"), "conference_layout_grid", "Grid"), icon: AppIcons.layout },
                    { text: Utils.textOr(qsTr("conference_layout_active_speaker"), "conference_layout_active_speaker", "Active speaker"), icon: AppIcons.pip },
                    { text: Utils.textOr(qsTr("conference_layout_audio_only"), "conference_layout_audio_only", "Audio only"), icon: AppIcons.waveform }
                ]
                delegate: RadioButton {
                    id: radiobutton
                    required property var modelData
                    required property int index
                    objectName: "layoutChoice" + index
                    Layout.fillWidth: true
                    enabled: mainItem.call !== null && mainItem.call.core !== undefined && !mainItem.call.core.paused
                    checkable: false
                    checkOnClick: false
                    checked: mainItem.conferenceLayout === index
                    color: DefaultStyle.main1_500_main
                    indicatorSize: Utils.getSizeWithScreenRatio(20)
                    spacing: Utils.getSizeWithScreenRatio(8)
                    leftPadding: indicator.width + spacing
                    Accessible.name: modelData.text
                    Accessible.checkable: true
                    Accessible.checked: checked
                    contentItem: RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(5)
                        EffectImage {
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
                            imageSource: radiobutton.modelData.icon
                            colorizationColor: DefaultStyle.main2_500_main
                        }
                        Text {
                            Layout.fillWidth: true
                            verticalAlignment: Text.AlignVCenter
                            text: radiobutton.modelData.text
                            color: DefaultStyle.main2_500_main
                            font.pixelSize: Utils.getSizeWithScreenRatio(14)
                        }
                    }
                    onClicked: mainItem.changeLayoutRequested(index)
                }
            }
        }
    }
}
