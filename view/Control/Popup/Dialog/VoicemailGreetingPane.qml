import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import Tavrel

// The voicemail greeting of the line: the active greeting per type, suggested texts, the composer
// with "Use this greeting", restore and remove. It only asks: the greeting core decides.
Basic.Pane {
    id: root

    property var core: null
    property bool privacyMask: false
    readonly property var c: core
    readonly property bool usable: c !== null && c !== undefined && c.available === true
    readonly property string shownLine: c ? c.maskedLine : ""
    property bool loadAsked: false
    readonly property bool canCheckAgain: usable && loadAsked && !!c && !c.busy && (c.staleState || (!c.voicesLoaded && !c.voicesLoading))
    readonly property color ink: "#f2f4f8"
    readonly property color muted: "#aab4c2"
    readonly property bool busy: !!c && c.busy === true

    function handOverPrivacyMode(): void {
        if (c)
            c.privacyMode = privacyMask
    }
    function askToLoad(): void {
        if (!usable || !c)
            return
        loadAsked = true
        c.load()
    }
    // Deferred: load() changes the core, which would re-enter the binding of `usable`.
    function askToLoadLater(): void {
        if (root && usable && c)
            askToLoad()
    }

    objectName: "voicemailGreetingPane"
    padding: 16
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
    onPrivacyMaskChanged: handOverPrivacyMode()
    onCoreChanged: {
        handOverPrivacyMode()
        if (c)
            c.stopPreviewWhenGone(root)
    }
    onUsableChanged: {
        if (usable)
            Qt.callLater(askToLoadLater)
    }
    // The core stops the preview when this pane goes, in C++: a call into it from
    // Component.onDestruction, run while the pane is torn down, left a hold on the core's count
    // block at exit under load.
    Component.onCompleted: {
        handOverPrivacyMode()
        if (c)
            c.stopPreviewWhenGone(root)
        askToLoad()
    }

    ColumnLayout {
        width: parent.width
        spacing: 10

        RowLayout {
            Layout.fillWidth: true

            Basic.Label {
                text: qsTr("Voicemail greeting")
                font.bold: true
                font.pixelSize: 16
                color: root.ink
            }
            Basic.Label {
                objectName: "greetingLine"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: root.shownLine !== "" ? qsTr("Line %1").arg(root.shownLine) : ""
                textFormat: Text.PlainText
                color: root.muted
                Accessible.name: text
            }
        }
        Basic.Label {
            objectName: "greetingActive"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.c ? root.c.activeSummary : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: root.ink
            Accessible.name: text
        }
        Basic.Label {
            objectName: "greetingActiveText"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.c ? root.c.activeText : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: root.muted
        }
        RowLayout {
            objectName: "greetingTypes"
            Layout.fillWidth: true
            spacing: 12

            Repeater {
                model: root.c ? root.c.types : []
                // The module's radio choice, ring and dot in its accent: the basic style's fills
                // the checked one with the text colour, a plain white disc on the dark ground.
                delegate: RadioButton {
                    required property var modelData

                    objectName: "greetingType" + modelData.value
                    color: DefaultStyle.main1_500_main
                    text: modelData.label
                    checked: root.c !== null && root.c.type === modelData.value
                    enabled: !!root.c && root.usable && !root.busy
                    Accessible.name: qsTr("Greeting type %1").arg(modelData.label)
                    onClicked: {
                        root.c.setType(modelData.value)
                        // Keep following the core, not the click.
                        checked = Qt.binding(() => root.c !== null && root.c.type === modelData.value)
                    }
                }
            }
        }
        TtsComposer {
            id: composerControl

            Layout.fillWidth: true
            composer: root.c
            templates: root.c && root.usable ? root.c.templates : []
            actionComponent: applyComponent
            onTemplateChosen: index => root.c.useTemplate(index)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Basic.Button {
                objectName: "greetingRestoreButton"
                text: qsTr("Restore previous")
                visible: root.usable && root.c.canRestore
                enabled: !!root.c && !root.busy
                opacity: enabled ? 1 : 0.5
                Accessible.name: text
                onClicked: root.c.restore()
            }
            Basic.Button {
                objectName: "greetingRemoveButton"
                text: qsTr("Remove custom greeting")
                visible: root.usable && root.c.canRemove
                enabled: !!root.c && !root.busy
                opacity: enabled ? 1 : 0.5
                Accessible.name: text
                onClicked: root.c.remove()
            }
            Basic.Button {
                objectName: "greetingCheckAgainButton"
                text: qsTr("Check again")
                visible: root.canCheckAgain
                Accessible.name: qsTr("Load the latest greeting details")
                onClicked: root.c.load()
            }
        }
        Basic.Label {
            objectName: "greetingUnavailableHint"
            Layout.fillWidth: true
            visible: !root.usable
            text: qsTr("Sign in to create an AI voice greeting for this line.")
            wrapMode: Text.WordWrap
            color: root.muted
        }
    }
    Component {
        id: applyComponent

        Basic.Button {
            objectName: "greetingApplyButton"
            text: qsTr("Use this greeting")
            enabled: root.usable && root.c.canApply === true
            opacity: enabled ? 1 : 0.5
            Accessible.name: qsTr("Use this greeting on the line")
            onClicked: root.c.apply()
        }
    }
}
