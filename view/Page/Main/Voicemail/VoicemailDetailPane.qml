import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic

// The selected voicemail message of the voicemail page: caller, time and length, the player
// (play or pause, scrubber, speeds), the transcript, and call back, mark heard and delete with its
// confirmation. It keeps no data: everything goes through the page and its inbox.
Rectangle {
    id: root

    required property var page
    readonly property var core: page.core
    readonly property var selected: page.selected
    readonly property bool hasTranscript: selected.hasTranscript === true

    radius: 12
    color: page.surfaceCardColor
    border.color: page.borderColor

    Text {
        objectName: "voicemailPickHint"
        anchors.centerIn: parent
        visible: !root.page.hasSelection
        text: root.page.state_ === "ready" ? qsTranslate("VoicemailPage", "Choose a message to listen to it.") : ""
        color: root.page.textMutedColor
        font.pixelSize: 14
    }
    ColumnLayout {
        id: detail

        objectName: "voicemailDetail"
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14
        visible: root.page.hasSelection

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                objectName: "voicemailDetailCaller"
                Layout.fillWidth: true
                text: root.selected.displayText ?? ""
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.bold: true
                color: root.page.textPrimaryColor
                elide: Text.ElideRight
            }
            Text {
                objectName: "voicemailDetailMeta"
                Layout.fillWidth: true
                text: (root.selected.receivedText ?? "") + "  ·  " + (root.selected.durationText ?? "")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: root.page.textSecondaryColor
            }
        }
        Rectangle {
            Layout.fillWidth: true
            radius: 10
            color: root.page.surfaceControlColor
            implicitHeight: playerColumn.implicitHeight + 24

            ColumnLayout {
                id: playerColumn

                anchors.fill: parent
                anchors.margins: 12
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    VoicemailButton {
                        id: playButton

                        objectName: "voicemailPlay"
                        implicitWidth: 88
                        implicitHeight: 36
                        text: root.core && root.core.playing ? qsTranslate("VoicemailPage", "Pause") : qsTranslate("VoicemailPage", "Play")
                        enabled: root.core !== null && !root.core.audioLoading
                        labelColor: root.page.inkOnAccentColor
                        labelSize: 14
                        labelBold: true
                        fillColor: root.page.accentColor
                        cornerRadius: 18
                        dimWhenDisabled: true
                        onClicked: root.core.playPause()
                    }
                    Text {
                        objectName: "voicemailPositionClock"
                        text: root.core ? root.page.clock(root.core.position) : "0:00"
                        font.pixelSize: 12
                        color: root.page.textSecondaryColor
                    }
                    Basic.Slider {
                        id: scrubber

                        objectName: "voicemailScrubber"
                        Layout.fillWidth: true
                        from: 0
                        to: root.core && root.core.duration > 0 ? root.core.duration : 1
                        Accessible.name: qsTranslate("VoicemailPage", "Position")
                        // The page's colours: the part heard in the accent on the border colour,
                        // so the way through the message reads on the dark card.
                        background: Rectangle {
                            objectName: "voicemailScrubberTrack"
                            x: scrubber.leftPadding
                            y: scrubber.topPadding + (scrubber.availableHeight - height) / 2
                            implicitWidth: 200
                            implicitHeight: 4
                            width: scrubber.availableWidth
                            height: implicitHeight
                            radius: 2
                            color: root.page.borderColor

                            Rectangle {
                                objectName: "voicemailScrubberPlayed"
                                width: scrubber.visualPosition * parent.width
                                height: parent.height
                                radius: 2
                                color: root.page.accentColor
                            }
                        }
                        handle: Rectangle {
                            objectName: "voicemailScrubberKnob"
                            x: scrubber.leftPadding + scrubber.visualPosition * (scrubber.availableWidth - width)
                            y: scrubber.topPadding + (scrubber.availableHeight - height) / 2
                            implicitWidth: 14
                            implicitHeight: 14
                            radius: 7
                            color: scrubber.pressed ? root.page.accentColor : root.page.textPrimaryColor
                            border.width: scrubber.visualFocus ? 2 : 0
                            border.color: root.page.accentColor
                        }
                        onMoved: {
                            if (root.core)
                                root.core.seek(Math.round(value))
                        }
                    }
                    Text {
                        objectName: "voicemailDurationClock"
                        text: root.core ? root.page.clock(root.core.duration) : "0:00"
                        font.pixelSize: 12
                        color: root.page.textSecondaryColor
                    }
                    // While the slider is pressed the pointer alone moves it; nothing older is
                    // restored when the press switches this off.
                    Binding {
                        target: scrubber
                        property: "value"
                        value: root.core ? root.core.position : 0
                        when: !scrubber.pressed
                        restoreMode: Binding.RestoreNone
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6

                    Text {
                        text: qsTranslate("VoicemailPage", "Speed")
                        font.pixelSize: 12
                        color: root.page.textMutedColor
                    }
                    Repeater {
                        model: [
                            { "label": "1x", "rate": 1.0, "name": "voicemailRate1" },
                            { "label": "1.5x", "rate": 1.5, "name": "voicemailRate15" },
                            { "label": "2x", "rate": 2.0, "name": "voicemailRate2" }
                        ]
                        delegate: VoicemailButton {
                            id: rateButton

                            required property var modelData
                            readonly property bool picked: root.core !== null && root.core.rate === modelData.rate

                            objectName: modelData.name
                            implicitWidth: 48
                            implicitHeight: 28
                            text: modelData.label
                            labelSize: 12
                            labelColor: picked ? root.page.inkOnAccentColor : root.page.textPrimaryColor
                            fillColor: picked ? root.page.accentColor : root.page.surfaceCardColor
                            outlineColor: root.page.borderColor
                            cornerRadius: 14
                            Accessible.checkable: true
                            Accessible.checked: picked
                            onClicked: {
                                if (root.core)
                                    root.core.setRate(modelData.rate)
                            }
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "voicemailAudioLoading"
                        visible: root.core !== null && root.core.audioLoading
                        text: qsTranslate("VoicemailPage", "Getting the message…")
                        font.pixelSize: 12
                        color: root.page.textMutedColor
                    }
                }
                Text {
                    objectName: "voicemailAudioError"
                    Layout.fillWidth: true
                    visible: root.core !== null && root.core.audioError !== ""
                    text: root.core ? root.core.audioError : ""
                    textFormat: Text.PlainText
                    color: root.page.dangerColor
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }
            }
        }
        Text {
            text: qsTranslate("VoicemailPage", "Transcript")
            font.pixelSize: 12
            color: root.page.textMutedColor
        }
        Basic.ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            TextEdit {
                id: transcript

                objectName: "voicemailTranscript"
                width: detail.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 15
                font.italic: !root.hasTranscript
                color: root.hasTranscript ? root.page.textPrimaryColor : root.page.textMutedColor
                text: root.hasTranscript ? (root.selected.transcript ?? "")
                                         : root.core && !root.core.transcriptionEnabled ? qsTranslate("VoicemailPage", "Transcription is turned off for your company.")
                                                                                        : qsTranslate("VoicemailPage", "No transcript for this message.")
            }
        }
        RowLayout {
            objectName: "voicemailActions"
            Layout.fillWidth: true
            spacing: 8
            visible: !root.page.confirmDelete

            VoicemailButton {
                id: callBackButton

                objectName: "voicemailCallBack"
                implicitHeight: 36
                text: qsTranslate("VoicemailPage", "Call back")
                enabled: !root.page.callBackLatched && (root.selected.dialNumber ?? "") !== ""
                labelColor: root.page.inkOnAccentColor
                labelBold: true
                fillColor: root.page.accentColor
                dimWhenDisabled: true
                onClicked: root.page.callBack()
            }
            VoicemailButton {
                id: heardButton

                objectName: "voicemailMarkHeard"
                implicitHeight: 36
                visible: root.selected.heard !== true
                text: qsTranslate("VoicemailPage", "Mark as heard")
                labelColor: root.page.textPrimaryColor
                fillColor: root.page.surfaceControlColor
                outlineColor: root.page.borderColor
                onClicked: root.core.markHeard(root.core.selectedId)
            }
            Item {
                Layout.fillWidth: true
            }
            VoicemailButton {
                id: deleteButton

                objectName: "voicemailDelete"
                implicitHeight: 36
                text: qsTranslate("VoicemailPage", "Delete")
                labelColor: root.page.dangerColor
                outlineColor: root.page.borderColor
                onClicked: root.page.confirmDelete = true
            }
        }
        RowLayout {
            objectName: "voicemailConfirmRow"
            Layout.fillWidth: true
            spacing: 8
            visible: root.page.confirmDelete

            Text {
                Layout.fillWidth: true
                text: qsTranslate("VoicemailPage", "Delete this voicemail?")
                font.pixelSize: 13
                color: root.page.textPrimaryColor
            }
            VoicemailButton {
                id: cancelDelete

                objectName: "voicemailDeleteCancel"
                implicitHeight: 36
                text: qsTranslate("VoicemailPage", "Keep")
                labelColor: root.page.textPrimaryColor
                fillColor: root.page.surfaceControlColor
                outlineColor: root.page.borderColor
                onClicked: root.page.confirmDelete = false
            }
            VoicemailButton {
                id: confirmDeleteButton

                objectName: "voicemailDeleteConfirm"
                implicitHeight: 36
                text: qsTranslate("VoicemailPage", "Delete")
                labelColor: root.page.inkOnAccentColor
                labelBold: true
                fillColor: root.page.dangerColor
                onClicked: {
                    const id = root.core.selectedId
                    root.page.confirmDelete = false
                    root.core.remove(id)
                }
            }
        }
    }
}
