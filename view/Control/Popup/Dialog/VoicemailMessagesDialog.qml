import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import QtQuick.Dialogs as Dialogs
import QtQuick.Templates as T
import AnnouncerCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The voicemail-drop control: the message to drop, the drop button, the call's drop status, and the
// manage dialog (campaign, five slots, upload, record, create from text). It only enables and
// disables: the drop object checks everything again, and each outcome is read from its next state.
// The message and the drop show only beside a call a message can be dropped into (not a
// conference, not a supervisor's call); without one a host that manages messages outside calls
// keeps "Messages…" alone, and another shows nothing.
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
    // The conference flag and the state are read so that the answer follows a call that joins
    // one, rings, connects or ends.
    readonly property bool callApplies: !!service && !!call && !!call.core && call.core.isConference !== undefined
                                        && call.core.state !== undefined
                                        && typeof service.offeredFor === "function" && service.offeredFor(call)
    readonly property bool dropShown: callApplies || busy
    // "Messages…" without a call to drop into (the main window's, where messages are made).
    property bool manageOutsideCalls: false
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
    visible: service !== null && service !== undefined && (busy || (campaigns.length > 0 && (dropShown || manageOutsideCalls)))
    padding: Utils.getSizeWithScreenRatio(8)
    // The app's colours, for the selectors and the dialogs' own parts.
    palette.window: DefaultStyle.surfaceCard
    palette.windowText: DefaultStyle.textPrimary
    palette.button: DefaultStyle.surfaceControl
    palette.buttonText: DefaultStyle.textPrimary
    palette.base: DefaultStyle.surfaceControl
    palette.text: DefaultStyle.textPrimary
    palette.highlight: DefaultStyle.accent
    palette.highlightedText: DefaultStyle.surfaceCard
    palette.placeholderText: DefaultStyle.textSecondary
    palette.light: DefaultStyle.borderDefault
    palette.mid: DefaultStyle.borderDefault
    palette.dark: DefaultStyle.borderDefault
    palette.alternateBase: DefaultStyle.surfaceCard
    background: Rectangle {
        color: DefaultStyle.surfaceCard
        border.width: 1
        border.color: DefaultStyle.borderDefault
        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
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
        spacing: Utils.getSizeWithScreenRatio(8)

        RowLayout {
            spacing: Utils.getSizeWithScreenRatio(8)

            Basic.ComboBox {
                objectName: "voicemailMessageSelector"
                // Without a saved message there is nothing to pick: the way to make one shows instead.
                visible: root.dropShown && root.messages.length > 0
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(170)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(36)
                font: Typography.p1s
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
            Button {
                objectName: "voicemailAddMessageButton"
                visible: root.dropShown && root.messages.length === 0 && !root.busy
                style: ButtonStyle.secondary
                text: qsTr("No message yet: create one…")
                textSize: Typography.p2.pixelSize
                Accessible.name: qsTr("No saved voicemail message: create one")
                onClicked: manageDialog.open()
            }
            Button {
                objectName: "dropVoicemailButton"
                visible: root.dropShown
                style: ButtonStyle.main
                textSize: Typography.p2.pixelSize
                text: root.busy ? qsTr("Dropping voicemail…") : qsTr("Drop voicemail")
                enabled: !!root.call && !!root.call.core && root.call.core.voicemailEligible === true && root.enabledFlag
                         && root.selected !== "" && !root.busy && !root.recording
                opacity: enabled ? 1 : 0.5
                Accessible.name: qsTr("Drop voicemail, Control Shift V")
                onClicked: root.service.drop(root.call)
            }
            Button {
                objectName: "manageVoicemailButton"
                style: ButtonStyle.secondary
                textSize: Typography.p2.pixelSize
                text: qsTr("Messages…")
                Accessible.name: qsTr("Manage voicemail messages")
                onClicked: manageDialog.open()
            }
        }
        Text {
            id: callStatus

            objectName: "voicemailCallStatus"
            widthFromText: false
            Layout.fillWidth: true
            Layout.maximumWidth: Utils.getSizeWithScreenRatio(360)
            visible: text !== ""
            text: root.call && root.call.core ? (root.call.core.voicemailStatus ?? "") : ""
            wrapMode: Text.WordWrap
            font: Typography.p1s
            color: DefaultStyle.textPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            onTextChanged: {
                if (callStatus.text !== "")
                    AnnouncerCpp.announce(callStatus, callStatus.text, AnnouncerCpp.Polite)
            }
        }
    }

    AppDialog {
        id: manageDialog

        objectName: "voicemailManagementDialog"
        width: parent ? Math.min(Utils.getSizeWithScreenRatio(520), parent.width - 32) : 520
        title: qsTr("Voicemail messages")
        onOpened: {
            campaignBox.forceActiveFocus()
            root.noticeText = ""
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: Utils.getSizeWithScreenRatio(12)

            Note {
                text: qsTr("Choose a campaign and up to five messages. PCM WAV, mono, 16-bit, 8/16/48 kHz; 60 seconds maximum.")
            }
            Basic.ComboBox {
                id: campaignBox

                objectName: "voicemailCampaignSelector"
                Layout.fillWidth: true
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(40)
                font: Typography.p1s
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
            Note {
                objectName: "voicemailNoMessages"
                visible: root.messages.length === 0
                color: DefaultStyle.textPrimary
                text: qsTr("No saved messages in this campaign. Make one below: pick its slot, then upload a WAV, record it, or create it from text.")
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
                    Button {
                        objectName: "voicemailDeleteMessage" + modelData.slot
                        style: ButtonStyle.secondary
                        textSize: Typography.p2.pixelSize
                        text: qsTr("Delete")
                        enabled: root.canManage && !root.recording
                        opacity: enabled ? 1 : 0.5
                        Accessible.name: qsTr("Delete message %1").arg(modelData.slot)
                        onClicked: root.service.remove(modelData.id)
                    }
                }
            }
            // The slot to create or replace: one of five, as the message rows above.
            RowLayout {
                id: slotBox

                property int value: 1

                objectName: "voicemailSlot"
                spacing: Utils.getSizeWithScreenRatio(10)
                enabled: root.canManage && !root.recording
                Accessible.name: qsTr("Message slot to create or replace")

                Text {
                    widthFromText: false
                    text: qsTr("Slot")
                    font: Typography.p2
                    color: DefaultStyle.textSecondary
                }
                Repeater {
                    model: 5
                    delegate: RadioButton {
                        required property int index

                        objectName: "voicemailSlot" + (index + 1)
                        color: DefaultStyle.main1_500_main
                        autoExclusive: false
                        text: String(index + 1)
                        checked: slotBox.value === index + 1
                        Accessible.name: qsTr("Slot %1").arg(index + 1)
                        onClicked: {
                            slotBox.value = index + 1
                            checked = Qt.binding(() => slotBox.value === index + 1)
                        }
                    }
                }
            }
            // Wraps on a narrow dialog rather than running past its edge.
            Flow {
                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(8)

                Button {
                    objectName: "uploadVoicemailButton"
                    style: ButtonStyle.secondary
                    textSize: Typography.p2.pixelSize
                    text: qsTr("Upload WAV…")
                    enabled: slotBox.enabled
                    opacity: enabled ? 1 : 0.5
                    Accessible.name: text
                    onClicked: uploadDialog.open()
                }
                Button {
                    objectName: "createVoicemailFromTextButton"
                    style: ButtonStyle.secondary
                    textSize: Typography.p2.pixelSize
                    text: qsTr("Create from text…")
                    visible: root.tts !== null
                    enabled: slotBox.enabled
                    opacity: enabled ? 1 : 0.5
                    Accessible.name: qsTr("Create a message from text with an AI voice")
                    onClicked: createDialog.open()
                }
                Button {
                    objectName: "recordVoicemailButton"
                    style: ButtonStyle.secondary
                    textSize: Typography.p2.pixelSize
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
            Note {
                objectName: "voicemailEndCallsHint"
                visible: root.canManage && !root.canRecord && !root.recording
                text: qsTr("End all calls before recording a message.")
            }
            Note {
                objectName: "voicemailRecordingCounter"
                visible: root.recording
                color: DefaultStyle.textPrimary
                text: qsTr("%1 / 60 seconds").arg(Math.floor((root.state.elapsedMs ?? 0) / 1000))
                Accessible.name: text
            }
            Note {
                objectName: "voicemailRoleNotice"
                visible: !root.canManage
                text: qsTr("Creating and deleting messages requires a confirmed role allowed by your organization settings.")
            }
            Note {
                id: noticeLabel

                objectName: "voicemailNotice"
                color: DefaultStyle.success_500_main
                text: root.noticeText
                visible: text !== ""
                onTextChanged: {
                    if (noticeLabel.text !== "")
                        AnnouncerCpp.announce(noticeLabel, noticeLabel.text, AnnouncerCpp.Polite)
                }
            }
            Note {
                id: errorLabel

                objectName: "voicemailError"
                color: DefaultStyle.danger_500_main
                text: root.state.error ?? ""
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
    AppDialog {
        id: createDialog

        objectName: "createVoicemailFromTextDialog"
        width: parent ? Math.min(Utils.getSizeWithScreenRatio(640), parent.width - 32) : 640
        title: qsTr("Create a message from text")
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
            spacing: Utils.getSizeWithScreenRatio(12)

            Note {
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

        Button {
            objectName: "createVoicemailSaveButton"
            style: ButtonStyle.main
            textSize: Typography.p2.pixelSize
            text: qsTr("Save to slot %1").arg(slotBox.value)
            enabled: root.tts !== null && root.tts.ready === true && root.tts.busy === false && !root.textSaveInFlight
                     && root.canManage && !root.recording
            opacity: enabled ? 1 : 0.5
            Accessible.name: qsTr("Create the message and save it to slot %1").arg(slotBox.value)
            onClicked: root.saveText()
        }
    }

    // A wrapped line of the dialogs, in the app's text.
    component Note: Text {
        widthFromText: false
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font: Typography.p1s
        color: DefaultStyle.textSecondary
    }
    // The dialogs' frame: the app's card, its title and a Close in the app's button.
    component AppDialog: Basic.Dialog {
        id: dialog

        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: Utils.getSizeWithScreenRatio(20)
        palette: root.palette
        background: Rectangle {
            color: DefaultStyle.surfaceCard
            border.width: 1
            border.color: DefaultStyle.borderDefault
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)
        }
        header: Text {
            widthFromText: false
            text: dialog.title
            padding: Utils.getSizeWithScreenRatio(20)
            bottomPadding: 0
            font: Typography.h3
            color: DefaultStyle.textPrimary
            Accessible.role: Accessible.Heading
        }
        footer: Item {
            implicitHeight: closeButton.implicitHeight + Utils.getSizeWithScreenRatio(40)

            Button {
                id: closeButton

                objectName: dialog.objectName + "Close"
                anchors.right: parent.right
                anchors.rightMargin: Utils.getSizeWithScreenRatio(20)
                anchors.verticalCenter: parent.verticalCenter
                style: ButtonStyle.secondary
                textSize: Typography.p2.pixelSize
                text: qsTr("Close")
                onClicked: dialog.close()
            }
        }
    }
}
