import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic

// One message of the voicemail list: new dot, caller, arrival, transcript preview, heard state
// and length. The caller is the inbox's display text (masked in privacy mode), drawn as plain text.
Basic.ItemDelegate {
    id: root

    required property var page
    required property string voicemailId
    required property string displayText
    required property string receivedText
    required property string durationText
    required property string preview
    required property bool hasTranscript
    required property bool heard
    readonly property bool current: page.core !== null && page.core.selectedId === voicemailId

    objectName: "voicemailRow_" + voicemailId
    implicitHeight: 64
    Accessible.name: (heard ? qsTranslate("VoicemailPage", "Heard") : qsTranslate("VoicemailPage", "New")) + ", " + displayText + ", " + receivedText + ", " + durationText
    onClicked: page.core.select(voicemailId)

    background: Rectangle {
        radius: 8
        color: root.current ? root.page.surfaceHoverColor : root.hovered ? root.page.surfaceControlColor : "transparent"
        border.color: root.current ? root.page.borderColor : "transparent"
    }
    contentItem: RowLayout {
        spacing: 10

        Rectangle {
            objectName: "voicemailNewDot"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 6
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: root.heard ? "transparent" : root.page.accentColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                Layout.fillWidth: true

                Text {
                    objectName: "voicemailCaller"
                    Layout.fillWidth: true
                    text: root.displayText
                    textFormat: Text.PlainText
                    color: root.page.textPrimaryColor
                    font.pixelSize: 14
                    font.bold: !root.heard
                    elide: Text.ElideRight
                }
                Text {
                    text: root.receivedText
                    textFormat: Text.PlainText
                    color: root.page.textMutedColor
                    font.pixelSize: 12
                }
            }
            RowLayout {
                Layout.fillWidth: true

                Text {
                    objectName: "voicemailPreview"
                    Layout.fillWidth: true
                    text: root.hasTranscript ? root.preview
                                             : root.page.core !== null && root.page.core.transcriptionEnabled ? qsTranslate("VoicemailPage", "No transcript for this message.") : ""
                    textFormat: Text.PlainText
                    color: root.hasTranscript ? root.page.textSecondaryColor : root.page.textMutedColor
                    font.italic: !root.hasTranscript
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "voicemailState"
                    text: root.heard ? qsTranslate("VoicemailPage", "Heard") : qsTranslate("VoicemailPage", "New")
                    color: root.heard ? root.page.textMutedColor : root.page.accentColor
                    font.pixelSize: 11
                }
                Text {
                    text: root.durationText
                    textFormat: Text.PlainText
                    color: root.page.textMutedColor
                    font.pixelSize: 12
                }
            }
        }
    }
}
