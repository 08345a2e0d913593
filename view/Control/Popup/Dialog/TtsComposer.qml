import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import AnnouncerCpp
import Tavrel

// The text-to-speech composer shared by the drop dialog and the greeting pane: language and voice,
// suggested texts, the text with its 600-character limit, Preview and Stop preview beside the
// host's own action, the busy row, and the error and notice lines. All state is the core's.
ColumnLayout {
    id: root

    property var composer: null
    property string textAccessibleName: qsTr("Greeting text")
    property string previewAccessibleName: qsTr("Preview the greeting")
    property Component actionComponent: null
    property var templates: []
    readonly property color ink: "#f2f4f8"
    readonly property color muted: "#aab4c2"
    readonly property color alert: "#ffc2bd"
    readonly property bool busy: composer !== null && composer.busy === true

    signal templateChosen(int index)

    // The lists follow the core's choice after each change of the voice list.
    function syncLanguage(): void {
        languageBox.currentIndex = composer ? composer.languages.indexOf(composer.language) : -1
    }
    function voiceIndex(): int {
        if (!composer)
            return -1
        const voices = composer.voices
        for (let i = 0; i < voices.length; ++i)
            if (voices[i].id === composer.voice)
                return i
        return -1
    }
    function syncVoice(): void {
        voiceBox.currentIndex = voiceIndex()
    }
    function copyIfDifferent(): void {
        if (composer && composer.text !== editor.text)
            editor.copyFromComposer()
    }

    objectName: "ttsComposer"
    spacing: 8
    Layout.fillWidth: true
    onComposerChanged: {
        if (!composer) {
            editor.copyFromComposer()
            return
        }
        copyIfDifferent()
        Qt.callLater(syncLanguage)
        Qt.callLater(syncVoice)
    }
    Component.onCompleted: {
        copyIfDifferent()
        syncLanguage()
        syncVoice()
    }

    Connections {
        target: root.composer
        ignoreUnknownSignals: true

        function onChanged(): void {
            root.copyIfDifferent()
            if (voiceBox.currentIndex !== root.voiceIndex())
                Qt.callLater(root.syncVoice)
        }
        function onVoicesChanged(): void {
            // The lists' models follow the same signal: select once they have been rebuilt.
            Qt.callLater(root.syncLanguage)
            Qt.callLater(root.syncVoice)
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Basic.ComboBox {
            id: languageBox

            objectName: "ttsLanguage"
            Layout.fillWidth: true
            model: root.composer ? root.composer.languages : []
            enabled: root.composer !== null && !root.busy && root.composer.languages.length > 1
            Accessible.name: qsTr("Voice language")
            onActivated: index => {
                if (root.composer)
                    root.composer.language = textAt(index)
            }
        }
        Basic.ComboBox {
            id: voiceBox

            objectName: "ttsVoice"
            Layout.fillWidth: true
            model: root.composer ? root.composer.voices : []
            textRole: "label"
            valueRole: "id"
            enabled: root.composer !== null && !root.busy && root.composer.voices.length > 0
            Accessible.name: qsTr("Voice")
            onActivated: index => {
                if (root.composer)
                    root.composer.voice = valueAt(index)
            }
        }
    }
    Flow {
        objectName: "ttsTemplates"
        Layout.fillWidth: true
        spacing: 6
        visible: root.templates && root.templates.length > 0

        Repeater {
            model: root.templates ? root.templates : []
            delegate: Basic.Button {
                required property var modelData
                required property int index

                objectName: "ttsTemplate" + index
                text: modelData.label ?? ""
                enabled: root.composer !== null && !root.busy
                opacity: enabled ? 1 : 0.5
                Accessible.name: qsTr("Use the suggested text %1").arg(text)
                onClicked: root.templateChosen(index)
            }
        }
    }
    Basic.TextArea {
        id: editor

        property string limitNotice: ""
        property bool copying: false

        function copyFromComposer(): void {
            copying = true
            text = root.composer ? root.composer.text : ""
            copying = false
        }
        // After a copy of a core text over the limit: the core sees its own refusal first, then
        // takes the cut text, unless it was replaced or already agrees.
        function writeBack(): void {
            if (root.composer && root.composer.text !== text)
                root.composer.text = text
        }

        objectName: "ttsText"
        Layout.fillWidth: true
        Layout.preferredHeight: 120
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        placeholderText: qsTr("Type what the voice should say…")
        enabled: root.composer !== null && !root.busy
        color: root.ink
        placeholderTextColor: root.muted
        selectionColor: "#4c89e8"
        selectedTextColor: "#ffffff"
        Accessible.name: root.textAccessibleName
        // The Basic text area draws no frame: without one the field cannot be told from the ground.
        background: Rectangle {
            color: "#11151b"
            radius: 4
            border.color: editor.activeFocus ? "#4c89e8" : "#3a4557"
        }
        onTextChanged: {
            if (!root.composer)
                return
            const max = root.composer.maxChars
            if (text.length > max) {
                // Runs this handler again with the cut text, which does the rest.
                remove(max, text.length)
                limitNotice = qsTr("Only the first %1 characters were kept.").arg(max)
                return
            }
            if (text.length < max)
                limitNotice = ""
            if (copying) {
                if (root.composer.text !== text)
                    Qt.callLater(writeBack)
                return
            }
            if (root.composer.text !== text)
                root.composer.text = text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Basic.Label {
            objectName: "ttsCounter"
            text: root.composer ? "%1 / %2".arg(editor.length).arg(root.composer.maxChars) : ""
            color: root.composer && root.composer.tooLong ? root.alert : root.muted
            Accessible.name: text
        }
        Basic.Label {
            objectName: "ttsLimitNotice"
            Layout.fillWidth: true
            visible: text !== ""
            text: editor.limitNotice
            wrapMode: Text.WordWrap
            color: root.alert
        }
    }
    Basic.Label {
        objectName: "ttsPlaceholderHint"
        Layout.fillWidth: true
        visible: text !== ""
        text: root.composer ? root.composer.placeholderHint : ""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: root.alert
        Accessible.name: text
    }
    RowLayout {
        objectName: "ttsPreviewRow"
        Layout.fillWidth: true
        spacing: 8

        Basic.Button {
            objectName: "ttsPreviewButton"
            text: qsTr("Preview")
            enabled: root.composer !== null && root.composer.available === true && root.composer.ready === true && !root.busy
            opacity: enabled ? 1 : 0.5
            Accessible.name: root.previewAccessibleName
            onClicked: root.composer.preview()
        }
        Basic.Button {
            objectName: "ttsStopPreviewButton"
            text: qsTr("Stop preview")
            visible: root.composer !== null && root.composer.previewPlaying === true
            Accessible.name: qsTr("Stop the preview")
            onClicked: root.composer.stopPreview()
        }
        Basic.Label {
            objectName: "ttsPlayingLabel"
            visible: root.composer !== null && root.composer.previewPlaying === true
            text: qsTr("Playing the preview…")
            color: root.muted
        }
        Loader {
            active: root.actionComponent !== null
            sourceComponent: root.actionComponent
        }
    }
    RowLayout {
        objectName: "ttsProgress"
        Layout.fillWidth: true
        spacing: 8
        visible: root.busy

        // The module's spinner in its accent: the basic style's draws in the palette's dark
        // role, which hardly shows on the dark ground.
        BusyIndicator {
            objectName: "ttsBusyIndicator"
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            indicatorWidth: 20
            indicatorHeight: 20
            indicatorColor: DefaultStyle.main1_500_main
            Accessible.role: Accessible.Animation
            Accessible.name: qsTr("Working")
        }
        Basic.ProgressBar {
            objectName: "ttsProgressBar"
            Layout.fillWidth: true
            indeterminate: true
            Accessible.name: qsTr("Creating your voice message")
        }
        Basic.Label {
            objectName: "ttsElapsed"
            text: qsTr("%1 s").arg(root.composer ? root.composer.elapsedSeconds : 0)
            color: root.muted
        }
    }
    Basic.Label {
        objectName: "ttsProgressText"
        Layout.fillWidth: true
        visible: root.busy
        text: qsTr("Creating your voice message… this usually takes about 6 seconds.")
        wrapMode: Text.WordWrap
        color: root.muted
    }
    Basic.Label {
        id: errorLine

        objectName: "ttsError"
        Layout.fillWidth: true
        visible: text !== ""
        text: root.composer ? root.composer.error : ""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: root.alert
        Accessible.name: text
        onTextChanged: {
            if (errorLine.text !== "")
                AnnouncerCpp.announce(errorLine, errorLine.text, AnnouncerCpp.Assertive)
        }
    }
    Basic.Label {
        id: noticeLine

        objectName: "ttsNotice"
        Layout.fillWidth: true
        visible: text !== ""
        text: root.composer ? root.composer.notice : ""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: root.ink
        Accessible.name: text
        onTextChanged: {
            if (noticeLine.text !== "")
                AnnouncerCpp.announce(noticeLine, noticeLine.text, AnnouncerCpp.Polite)
        }
    }
}
