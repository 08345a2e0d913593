import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The calls page's always-ready dialer: number field, hide-my-number switch, keypad and Call,
// why the last dial was not placed, and the pre-dial card of the number being typed. It places
// no call itself: Call asks the page, with the switch's choice taken at the press.
FocusScope {
    id: root

    required property var page
    property int lastDialerLength: 0
    // The number of the dialer's own last dial.
    property string dialledTarget: ""
    readonly property string dialable: dialableNumber(dialerInput.text)
    readonly property alias numberField: dialerInput
    // Why the typed text cannot be dialled, said under the number; empty while it can, and while
    // it is the start of a number or code still being typed.
    readonly property string undialableReason: undialableHint(dialerInput.text)
    // The card and the refusal line speak of the number in the field, or go: the card may have
    // been given the number of a call placed from the history, and a refusal of another number
    // says nothing about this one.
    readonly property bool cardForField: !!page.preDialCore && page.preDialCore.active === true
                                         && page.preDialCore.presents(dialerInput.text)
    readonly property string fieldBlockReason: page.preDialBlockReason !== "" ? page.dispatch.blockReasonFor(dialable) : ""

    function dialableNumber(raw: var): string {
        const text = String(raw ?? "").trim()
        if (text === "")
            return ""
        const user = text.replace(/^sips?:/i, "").replace(/^tel:/i, "").split("@")[0]
        if (/[A-Za-z]/.test(user))
            return ""
        const dial = UtilsCpp.getDialNumber(text)
        return dial !== "" && /[0-9]/.test(dial) ? dial : ""
    }
    function undialableHint(raw: var): string {
        const text = String(raw ?? "").trim()
        if (text === "" || dialableNumber(text) !== "" || /^\+?[0-9]*$/.test(text) || /^[*#][0-9]*#?$/.test(text))
            return ""
        if (/[A-Za-z]/.test(text))
            return "Letters cannot be dialled: enter digits."
        return "This cannot be dialled: enter digits, with + only at the start, or a code such as *21#."
    }
    function appendDialCharacter(ch: string): void {
        dialerInput.insert(dialerInput.length, ch)
        dialerInput.cursorPosition = dialerInput.length
    }
    function wipeLast(): void {
        dialerInput.remove(dialerInput.length - 1, dialerInput.length)
    }
    function focusDialer(reason: var): void {
        dialerInput.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
    }
    function updatePreDial(text: string): void {
        const grew = text.length - lastDialerLength
        lastDialerLength = text.length
        const core = page.preDialCore
        if (!core)
            return
        const d = dialableNumber(text)
        if (grew > 1)
            core.showNumber(d)
        else
            core.setTypedNumber(d)
    }
    function launchDialerCall(): bool {
        const d = dialableNumber(dialerInput.text)
        if (d === "")
            return false
        // The choice of the moment of the press: a question in between cannot change it.
        const options = dialerHideMyNumber.callOptions()
        dialledTarget = d
        return page.dialNumber(d, true, options)
    }

    objectName: "alwaysReadyDialer"
    Component.onCompleted: {
        updatePreDial(dialerInput.text)
        Qt.callLater(() => {
            if (dialerInput)
                dialerInput.forceActiveFocus(Qt.OtherFocusReason)
        })
    }
    onVisibleChanged: {
        if (visible) {
            lastDialerLength = 0
            updatePreDial(dialerInput.text)
        }
    }

    // While the pointer rests on the dialer, the hover search Qt Quick runs after each frame that
    // changed an item (each blink of the field's cursor) ends here, once the dialer's own items
    // have had it, instead of walking on through every hover-enabled item of the window. What
    // lies under the dialer (the page's panels and frames) shows no hover of its own.
    HoverHandler {
        blocking: true
    }

    Flickable {
        id: dialerFlick

        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, Math.max(dialerStack.y + dialerStack.implicitHeight,
                                                 dialerPreDialPanel.visible ? dialerPreDialPanel.y + dialerPreDialPanel.height : 0)
                                        + Utils.getSizeWithScreenRatio(24))
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: contentHeight > height
        // A card taller than the room (a do-not-call number with every detail, on a short
        // window) says that there is more below.
        Control.ScrollBar.vertical: Control.ScrollBar {
            objectName: "dialerScrollBar"
            policy: dialerFlick.contentHeight > dialerFlick.height ? Control.ScrollBar.AlwaysOn : Control.ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: dialerStack

            width: Math.min(dialerFlick.width - Utils.getSizeWithScreenRatio(48), Utils.getSizeWithScreenRatio(360))
            x: (dialerFlick.width - width) / 2
            // Where the card rests does not depend on what shows up under the field (a notice,
            // the pre-dial card): that grows the stack downwards and never moves the field or the
            // keys. With a pre-dial object the card sits at the top, leaving the room below for
            // the pre-dial card; without one it is centred.
            y: root.page.preDialCore ? Utils.getSizeWithScreenRatio(24)
                                     : Math.max(Utils.getSizeWithScreenRatio(24), (dialerFlick.height - dialCard.restingHeight) / 2)
            spacing: Utils.getSizeWithScreenRatio(16)
            // After every frame with changed items (each blink of the field's cursor) Qt Quick
            // looks again for what the pointer hovers, walking every hover-enabled item until
            // one holds the pointer; a clip lets that walk pass the card, its field and its
            // switch while the pointer is beside the card. The card is the stack's one child and
            // draws inside it; only drop shadows could reach past it, and only OpenGL draws them.
            clip: GraphicsInfo.api === GraphicsInfo.Software

            RoundedPane {
                id: dialCard

                readonly property real restingHeight: implicitHeight
                    - (root.undialableReason !== "" ? numberHint.implicitHeight + numberHint.Layout.topMargin + dialCardColumn.spacing : 0)
                    - (dialNotices.visible ? dialNotices.implicitHeight + dialCardColumn.spacing : 0)

                objectName: "dialCard"
                Layout.fillWidth: true
                padding: Utils.getSizeWithScreenRatio(24)
                backgroundColor: DefaultStyle.surfaceCard
                borderColor: DefaultStyle.borderDefault
                contentItem: ColumnLayout {
                    id: dialCardColumn

                    spacing: Utils.getSizeWithScreenRatio(18)

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        identityText: "DIAL NUMBER"
                        color: DefaultStyle.textSecondary
                        font.pixelSize: Typography.eyebrow.pixelSize
                        font.weight: Typography.eyebrow.weight
                        font.letterSpacing: 1.0
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(54)
                        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
                        color: DefaultStyle.surfaceControl
                        border.color: root.undialableReason !== "" ? DefaultStyle.danger_500_main
                                    : dialerInput.activeFocus ? DefaultStyle.accent : DefaultStyle.borderDefault
                        border.width: dialerInput.activeFocus || root.undialableReason !== "" ? 2 : 1

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: Utils.getSizeWithScreenRatio(12)
                            anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
                            spacing: Utils.getSizeWithScreenRatio(6)

                            PrivacyTextField {
                                id: dialerInput

                                objectName: "dialerNumberInput"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                focus: true
                                privacySensitive: true
                                privacyMode: SettingsCpp.privacyMode
                                privacyTextColor: DefaultStyle.textPrimary
                                placeholderText: "Enter or paste a phone number"
                                placeholderTextColor: DefaultStyle.main2_600
                                horizontalAlignment: TextInput.AlignHCenter
                                verticalAlignment: TextInput.AlignVCenter
                                selectByMouse: true
                                // The hint is a sentence: in the number's large figures it was cut
                                // to "Enter or paste a …".
                                font.family: text === "" ? DefaultStyle.defaultFont : DefaultStyle.monoFont
                                font.pixelSize: text === "" ? Typography.p1b.pixelSize : Typography.monoDialer.pixelSize
                                font.weight: text === "" ? Typography.p1b.weight : Typography.monoDialer.weight
                                // No item: an empty one is still a node the software scene
                                // graph walks at every blink of this field's cursor.
                                background: null
                                onTextChanged: {
                                    if (/sips?:|tel:|@/i.test(text)) {
                                        const dial = UtilsCpp.getDialNumber(text)
                                        if (dial !== text) {
                                            text = dial
                                            return
                                        }
                                    }
                                    // Editing the number frees the latch of the dialer's own last dial;
                                    // a dial of another path on the shared latch stays held.
                                    const latch = root.page.dialLatch
                                    if (latch && root.dialledTarget !== "" && latch.holds(root.dialledTarget)
                                            && !latch.holds(root.dialableNumber(text)))
                                        latch.release()
                                    root.updatePreDial(text)
                                }
                                Keys.onReturnPressed: event => {
                                    event.accepted = true
                                    root.launchDialerCall()
                                }
                                Keys.onEnterPressed: event => {
                                    event.accepted = true
                                    root.launchDialerCall()
                                }
                            }
                            IconButton {
                                objectName: "dialerBackspaceButton"
                                visible: dialerInput.text !== ""
                                Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
                                Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.backspaceFill
                                icon.width: Utils.getSizeWithScreenRatio(20)
                                icon.height: Utils.getSizeWithScreenRatio(20)
                                Accessible.name: "Backspace"
                                onClicked: root.wipeLast()
                            }
                        }
                    }
                    Text {
                        id: numberHint

                        objectName: "dialerNumberHint"
                        visible: root.undialableReason !== ""
                        Layout.fillWidth: true
                        Layout.topMargin: -Utils.getSizeWithScreenRatio(8)
                        identityText: root.undialableReason
                        color: DefaultStyle.danger_500_main
                        font.pixelSize: Typography.p2.pixelSize
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                    HideMyNumberSwitch {
                        id: dialerHideMyNumber

                        Layout.alignment: Qt.AlignHCenter
                    }
                    NumericPad {
                        id: embeddedNumericPad

                        objectName: "embeddedNumericPad"
                        Layout.alignment: Qt.AlignHCenter
                        lastRowVisible: false
                        onButtonPressed: text => root.appendDialCharacter(text)
                        onWipe: root.wipeLast()
                        onLaunchCall: root.launchDialerCall()
                    }
                    BigButton {
                        id: dialerCallButton

                        objectName: "dialerCallButton"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(48)
                        style: ButtonStyle.phoneGreen
                        icon.source: AppIcons.phone
                        text: "Call"
                        Accessible.name: "Call"
                        // The latch's target is read so that the binding follows it.
                        // Dimmed for a number the gate refuses as it stands, as the card beside says.
                        enabled: root.dialable !== "" && !(root.page.inFlightDialTarget !== "" && root.page.dialLatch.holds(root.dialable))
                                 && !(root.cardForField && root.page.preDialCore.refused === true)
                        onClicked: root.launchDialerCall()
                    }
                    ColumnLayout {
                        id: dialNotices

                        objectName: "dialNotices"
                        // From the conditions: a child reads as hidden while this column is.
                        visible: root.fieldBlockReason !== "" || root.page.preDialWaiting
                        Layout.fillWidth: true
                        spacing: dialCardColumn.spacing

                        Text {
                            id: blockNotice

                            objectName: "preDialBlockNotice"
                            visible: root.fieldBlockReason !== ""
                            Layout.fillWidth: true
                            identityText: root.fieldBlockReason
                            color: DefaultStyle.danger_500_main
                            font.pixelSize: Typography.p2.pixelSize
                            wrapMode: Text.WordWrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                        MediumButton {
                            id: retryButton

                            objectName: "preDialRetryButton"
                            visible: root.page.preDialRetryOffered && root.fieldBlockReason !== ""
                            Layout.alignment: Qt.AlignHCenter
                            style: ButtonStyle.secondary
                            text: "Retry"
                            onClicked: root.page.retryRefusedDial()
                        }
                        Text {
                            id: checkingNotice

                            objectName: "preDialCheckingNotice"
                            visible: root.page.preDialWaiting
                            Layout.fillWidth: true
                            identityText: "Checking the number before dialling…"
                            color: DefaultStyle.textSecondary
                            font.pixelSize: Typography.p2.pixelSize
                            wrapMode: Text.WordWrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
            }
        }
        // Beside the dial card where the page is wide enough, so that the whole card shows
        // without scrolling; under it otherwise. The dial card never moves for it.
        PreDialPanel {
            id: dialerPreDialPanel

            readonly property real gap: Utils.getSizeWithScreenRatio(16)
            readonly property real room: dialerFlick.width - (dialerStack.x + dialerStack.width) - 2 * gap
            readonly property bool beside: room >= Utils.getSizeWithScreenRatio(320)

            objectName: "dialerPreDialPanel"
            core: root.page.preDialCore
            relevant: root.cardForField
            x: beside ? dialerStack.x + dialerStack.width + gap : dialerStack.x
            y: beside ? dialerStack.y : dialerStack.y + dialerStack.implicitHeight + dialerStack.spacing
            width: beside ? Math.min(room, Utils.getSizeWithScreenRatio(400)) : dialerStack.width
            height: implicitHeight
        }
    }
}
