import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import QtQuick.Dialogs as Dialogs
import QtQuick.Templates as T
import AnnouncerCpp
import Tavrel

// The voicemail-drop control: the message to drop, the drop button, the call's drop status, and the
// manage dialog (campaign, five slots, upload, record, create from text). It only enables and
// disables: the drop object checks everything again, and each outcome is read from its next state.
Basic.Pane {
    id: root

    property var service: null
    property var call: null
    readonly property var state: service && service.state ? service.state : ({})
    // Replaced only when the list itself changed: the state map is published about four times a
    // second, and a new list each time would rebuild every row and reset the selectors.
    property var messages: []
    readonly property string selected: state.selected ?? ""
    readonly property bool busy: !!call && !!call.core && call.core.voicemailBusy === true
    // Never shown on a supervision call, into which no message is dropped.
    readonly property bool supervisionCall: !!call && !!call.core && call.core.isSupervision === true
    readonly property var tts: service && service.tts ? service.tts : null
    property string noticeText: ""
    property int pendingTextSlot: 0
    property string idBeforeTextSave: ""
    property bool textSavePublishing: false
    readonly property bool textSaveInFlight: pendingTextSlot > 0
    readonly property bool enabledFlag: state.enabled === true
    readonly property bool canManage: state.canManage === true
    readonly property bool canRecord: state.canRecord === true
    readonly property bool recording: state.recording === true
    property var campaigns: []
    // The dialogs, for the hosts' tests.
    readonly property alias managementDialog: manageDialog
    readonly property alias textDialog: createDialog
    readonly property alias fileDialog: uploadDialog

    function follow(): void {
        const now = service && service.state ? service.state : ({})
        const recordings = now.recordings ?? []
        if (JSON.stringify(recordings) !== JSON.stringify(messages))
            messages = recordings
        const ids = now.campaigns ?? []
        if (JSON.stringify(ids) !== JSON.stringify(campaigns))
            campaigns = ids
    }
    function recordingInSlot(slot: int): var {
        for (let i = 0; i < messages.length; ++i)
            if (messages[i].slot === slot)
                return messages[i]
        return null
    }
    function indexOfId(id: string): int {
        for (let i = 0; i < messages.length; ++i)
            if (messages[i].id === id)
                return i
        return -1
    }
    function saveText(): void {
        const slot = slotBox.value
        const before = recordingInSlot(slot)
        tts.stopPreview()
        if (!service.saveTextToSlot(slot))
            return
        idBeforeTextSave = before ? before.id : ""
        textSavePublishing = false
        pendingTextSlot = slot
    }

    objectName: "voicemailControls"
    onServiceChanged: follow()
    Component.onCompleted: follow()
    visible: service !== null && service !== undefined && !supervisionCall && (campaigns.length > 0 || busy)
    padding: 8
    palette.window: "#171b22"
    palette.windowText: "#f2f4f8"
    palette.button: "#293342"
    palette.buttonText: "#f2f4f8"
    palette.base: "#171b22"
    palette.text: "#f2f4f8"
    palette.highlight: "#4c89e8"
    palette.highlightedText: "#ffffff"
    palette.light: "#aab4c2"
    palette.mid: "#3a4557"
    palette.dark: "#5c6878"
    background: Rectangle {
        color: root.palette.window
        radius: 8
    }

    Connections {
        target: root.service
        ignoreUnknownSignals: true

        function onChanged(): void {
            root.follow()
            if (root.pendingTextSlot === 0 || (root.tts && root.tts.busy))
                return
            const now = root.recordingInSlot(root.pendingTextSlot)
            if ((root.state.error ?? "") !== "") {
                root.pendingTextSlot = 0
                root.textSavePublishing = false
                return
            }
            if (now && now.id !== root.idBeforeTextSave) {
                root.noticeText = qsTr("Message saved to slot %1.").arg(root.pendingTextSlot)
                root.pendingTextSlot = 0
                root.textSavePublishing = false
                if (createDialog.visible)
                    createDialog.close()
            }
        }
    }
    Connections {
        target: root.tts
        ignoreUnknownSignals: true

        function onWavReady(): void {
            root.textSavePublishing = true
        }
        function onChanged(): void {
            // The synthesis ended without a message (failed, or cancelled by an edit or sign-out).
            if (root.pendingTextSlot > 0 && !root.textSavePublishing && !root.tts.busy)
                root.pendingTextSlot = 0
        }
    }

    ColumnLayout {
        spacing: 8

        RowLayout {
            spacing: 8

            Basic.ComboBox {
                objectName: "voicemailMessageSelector"
                Layout.preferredWidth: 140
                model: root.messages
                textRole: "label"
                valueRole: "id"
                currentIndex: root.indexOfId(root.selected)
                displayText: currentIndex < 0 ? qsTr("Select message") : currentText
                enabled: root.enabledFlag && !root.recording
                Accessible.name: qsTr("Selected voicemail message")
                onActivated: index => {
                    root.service.select(root.messages[index].id)
                    // The selection is the service's: follow its next state.
                    currentIndex = Qt.binding(() => root.indexOfId(root.selected))
                }
            }
            Basic.Button {
                objectName: "dropVoicemailButton"
                text: root.busy ? qsTr("Dropping voicemail…") : qsTr("Drop voicemail")
                enabled: !!root.call && !!root.call.core && root.call.core.voicemailEligible === true && root.enabledFlag
                         && root.selected !== "" && !root.busy && !root.recording
                opacity: enabled ? 1 : 0.5
                Accessible.name: qsTr("Drop voicemail, Control Shift V")
                onClicked: root.service.drop(root.call)
            }
            Basic.Button {
                objectName: "manageVoicemailButton"
                text: qsTr("Messages…")
                Accessible.name: qsTr("Manage voicemail messages")
                onClicked: manageDialog.open()
            }
        }
        Basic.Label {
            id: callStatus

            objectName: "voicemailCallStatus"
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            visible: text !== ""
            text: root.call && root.call.core ? (root.call.core.voicemailStatus ?? "") : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: root.palette.windowText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            onTextChanged: {
                if (callStatus.text !== "")
                    AnnouncerCpp.announce(callStatus, callStatus.text, AnnouncerCpp.Polite)
            }
        }
    }

    Basic.Dialog {
        id: manageDialog

        objectName: "voicemailManagementDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: parent ? Math.min(520, parent.width - 32) : 520
        title: qsTr("Voicemail messages")
        standardButtons: Basic.Dialog.Close
        palette: root.palette
        onOpened: {
            campaignBox.forceActiveFocus()
            root.noticeText = ""
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 12

            Basic.Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Choose a campaign and up to five messages. PCM WAV, mono, 16-bit, 8/16/48 kHz; 60 seconds maximum.")
            }
            Basic.ComboBox {
                id: campaignBox

                objectName: "voicemailCampaignSelector"
                Layout.fillWidth: true
                model: root.campaigns
                currentIndex: root.campaigns.indexOf(root.state.campaign ?? "")
                displayText: currentIndex < 0 ? qsTr("Select campaign") : currentText
                enabled: !root.recording
                Accessible.name: qsTr("Voicemail campaign")
                onActivated: index => {
                    root.service.campaign(root.campaigns[index])
                    currentIndex = Qt.binding(() => root.campaigns.indexOf(root.state.campaign ?? ""))
                }
            }
            Basic.Label {
                visible: root.messages.length === 0
                text: qsTr("No saved messages in this campaign.")
            }
            Repeater {
                model: root.messages
                delegate: RowLayout {
                    required property var modelData

                    objectName: "voicemailMessageRow" + modelData.slot
                    Layout.fillWidth: true

                    // The module's radio choice in its accent, as the greeting types.
                    RadioButton {
                        objectName: "voicemailMessageRadio" + modelData.slot
                        color: DefaultStyle.main1_500_main
                        Layout.fillWidth: true
                        autoExclusive: false
                        text: modelData.label + " · " + Math.ceil(modelData.durationMs / 1000) + qsTr(" seconds")
                        checked: modelData.id === root.selected
                        enabled: root.enabledFlag && !root.recording
                        onClicked: {
                            root.service.select(modelData.id)
                            checked = Qt.binding(() => modelData.id === root.selected)
                        }
                    }
                    Basic.Button {
                        objectName: "voicemailDeleteMessage" + modelData.slot
                        text: qsTr("Delete")
                        enabled: root.canManage && !root.recording
                        opacity: enabled ? 1 : 0.5
                        Accessible.name: qsTr("Delete message %1").arg(modelData.slot)
                        onClicked: root.service.remove(modelData.id)
                    }
                }
            }
            // Wraps on a narrow dialog rather than running past its edge.
            Flow {
                Layout.fillWidth: true
                spacing: 8

                Basic.Label {
                    height: slotBox.height
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("Slot")
                }
                Basic.SpinBox {
                    id: slotBox

                    objectName: "voicemailSlot"
                    from: 1
                    to: 5
                    value: 1
                    enabled: root.canManage && !root.recording
                    Accessible.name: qsTr("Message slot to create or replace")
                }
                Basic.Button {
                    objectName: "uploadVoicemailButton"
                    text: qsTr("Upload WAV…")
                    enabled: slotBox.enabled
                    opacity: enabled ? 1 : 0.5
                    Accessible.name: text
                    onClicked: uploadDialog.open()
                }
                Basic.Button {
                    objectName: "createVoicemailFromTextButton"
                    text: qsTr("Create from text…")
                    visible: root.tts !== null
                    enabled: slotBox.enabled
                    opacity: enabled ? 1 : 0.5
                    Accessible.name: qsTr("Create a message from text with an AI voice")
                    onClicked: createDialog.open()
                }
                Basic.Button {
                    objectName: "recordVoicemailButton"
                    text: root.recording ? qsTr("Stop recording") : qsTr("Record")
                    enabled: root.canManage && (root.recording || root.canRecord)
                    opacity: enabled ? 1 : 0.5
                    Accessible.name: text
                    onClicked: {
                        if (root.recording)
                            root.service.stop()
                        else
                            root.service.record(slotBox.value)
                    }
                }
            }
            Basic.Label {
                objectName: "voicemailEndCallsHint"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                visible: root.canManage && !root.canRecord && !root.recording
                text: qsTr("End all calls before recording a message.")
            }
            Basic.Label {
                objectName: "voicemailRecordingCounter"
                visible: root.recording
                text: qsTr("%1 / 60 seconds").arg(Math.floor((root.state.elapsedMs ?? 0) / 1000))
                Accessible.name: text
            }
            Basic.Label {
                objectName: "voicemailRoleNotice"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                visible: !root.canManage
                text: qsTr("Creating and deleting messages requires a confirmed role allowed by your organization settings.")
            }
            Basic.Label {
                id: noticeLabel

                objectName: "voicemailNotice"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: "#9fd8a6"
                text: root.noticeText
                visible: text !== ""
                onTextChanged: {
                    if (noticeLabel.text !== "")
                        AnnouncerCpp.announce(noticeLabel, noticeLabel.text, AnnouncerCpp.Polite)
                }
            }
            Basic.Label {
                id: errorLabel

                objectName: "voicemailError"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: "#ffc2bd"
                text: root.state.error ?? ""
                textFormat: Text.PlainText
                visible: text !== ""
                onTextChanged: {
                    if (errorLabel.text !== "")
                        AnnouncerCpp.announce(errorLabel, errorLabel.text, AnnouncerCpp.Assertive)
                }
            }
        }
    }
    Dialogs.FileDialog {
        id: uploadDialog

        objectName: "voicemailUploadDialog"
        title: qsTr("Upload voicemail WAV")
        nameFilters: [qsTr("PCM WAV files (*.wav)")]
        fileMode: Dialogs.FileDialog.OpenFile
        onAccepted: root.service.upload(selectedFile, slotBox.value)
    }
    Basic.Dialog {
        id: createDialog

        objectName: "createVoicemailFromTextDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: parent ? Math.min(640, parent.width - 32) : 640
        title: qsTr("Create a message from text")
        standardButtons: Basic.Dialog.Close
        palette: root.palette
        onOpened: {
            if (root.tts) {
                root.tts.clearError()
                root.tts.loadVoices()
            }
        }
        onClosed: {
            if (root.tts)
                root.tts.stopPreview()
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 12

            Basic.Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Type the text and pick a voice, then preview it. Save creates the message in a few seconds and stores it in slot %1 of the selected campaign, replacing any message already in that slot, encrypted like a recording.").arg(slotBox.value)
            }
            TtsComposer {
                Layout.fillWidth: true
                composer: root.tts
                textAccessibleName: qsTr("Message text")
                previewAccessibleName: qsTr("Preview the message")
                actionComponent: saveComponent
            }
        }
    }
    Component {
        id: saveComponent

        Basic.Button {
            objectName: "createVoicemailSaveButton"
            text: qsTr("Save to slot %1").arg(slotBox.value)
            enabled: root.tts !== null && root.tts.ready === true && root.tts.busy === false && !root.textSaveInFlight
                     && root.canManage && !root.recording
            opacity: enabled ? 1 : 0.5
            Accessible.name: qsTr("Create the message and save it to slot %1").arg(slotBox.value)
            onClicked: root.saveText()
        }
    }
}
