import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The media encryption the call uses, as one card; it offers no action.
ColumnLayout {
    id: mainItem

    property var call: null
    signal encryptionValidationRequested

    RoundedPane {
        Layout.fillWidth: true
        leftPadding: Utils.getSizeWithScreenRatio(16)
        rightPadding: Utils.getSizeWithScreenRatio(16)
        topPadding: Utils.getSizeWithScreenRatio(13)
        bottomPadding: Utils.getSizeWithScreenRatio(13)
        contentItem: ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(12)
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: Utils.textOr(qsTr("call_stats_media_encryption_title"), "call_stats_media_encryption_title", "Encryption :")
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Typography.p2.weight
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Utils.getSizeWithScreenRatio(7)
                Text {
                    objectName: "mediaEncryptionText"
                    Layout.alignment: Qt.AlignHCenter
                    text: mainItem.call && mainItem.call.core
                          ? Utils.textOr(qsTr("call_stats_media_encryption"), "call_stats_media_encryption", "Media encryption : %1%2").arg(mainItem.call.core.encryptionString).arg("")
                          : ""
                    font.pixelSize: Utils.getSizeWithScreenRatio(12)
                    font.weight: Utils.getSizeWithScreenRatio(500)
                }
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
