import QtQuick
import QtQuick.Layouts

// The read-only card of what is known about the number about to be dialled: the destination's
// local time with a calling-hours badge, the do-not-call banner, the calling-hours note, six
// detail rows and a note when details could not be had. Numbers only: no caller-ID, address
// or name. It draws the pre-dial object (`core`) and tells it when a frame showing the number
// has been presented; which number shows, and when, is the object's.
Item {
    id: root

    property var core: null
    property color surfaceCardColor: "#111111"
    property color surfaceControlColor: "#161616"
    property color textPrimaryColor: "#F4F1E9"
    property color textSecondaryColor: "#A3A3A3"
    property color borderColor: "#262626"
    property color goodColor: "#4ADE80"
    property color edgeColor: "#F5B942"
    property color badColor: "#F05252"
    // False while the card's number is not the one its screen is about (the dialer's field
    // holds another number, or none): the card then hides rather than speak of another number.
    property bool relevant: true
    readonly property bool shown: !!core && core.active === true && relevant
    readonly property bool localTimeKnown: !!core && core.localTimeKnown === true
    readonly property string badge: core && core.hoursBadge ? String(core.hoursBadge) : "unknown"
    // The label column is as wide as its widest label: "Outgoing numbers" was cut at a fixed
    // width.
    property real labelWidth: 0

    function noteLabelWidth(width: real): void {
        if (width > labelWidth)
            labelWidth = Math.ceil(width)
    }

    function stateOf(key: string): string {
        if (!core || !core.fieldStates)
            return "missing"
        const value = core.fieldStates[key]
        return value ? String(value) : "missing"
    }
    // A row built from several fields reads as present when any of them arrived.
    function stateOfAny(keys: var): string {
        const states = keys.map(k => stateOf(k))
        for (const wanted of ["present", "loading", "unavailable"]) {
            if (states.indexOf(wanted) >= 0)
                return wanted
        }
        return "missing"
    }
    function historyText(): string {
        if (!core)
            return ""
        const parts = []
        if (stateOf("lastCall") === "present" && core.lastCall)
            parts.push(core.lastCall)
        if (stateOf("lastOutcome") === "present" && core.lastOutcome)
            parts.push(core.lastOutcome)
        return parts.join(" \u00B7 ")
    }
    function ordinal(n: int): string {
        const hundred = n % 100
        if (hundred >= 11 && hundred <= 13)
            return n + "th"
        switch (n % 10) {
        case 1: return n + "st"
        case 2: return n + "nd"
        case 3: return n + "rd"
        default: return n + "th"
        }
    }
    function lineTypeText(v: string): string {
        switch (v) {
        case "mobile": return qsTr("Mobile")
        case "landline": return qsTr("Landline")
        case "invalid": return qsTr("Invalid number")
        default: return qsTr("Unknown")
        }
    }
    function healthText(v: string): string {
        switch (v) {
        case "good": return qsTr("Good")
        case "fair": return qsTr("Fair")
        case "poor": return qsTr("Poor")
        default: return ""
        }
    }
    function badgeColor(b: string): var {
        switch (b) {
        case "green": return goodColor
        case "amber": return edgeColor
        case "red": return badColor
        default: return textSecondaryColor
        }
    }
    function badgeText(b: string): string {
        switch (b) {
        case "green": return qsTr("Within calling hours")
        case "amber": return qsTr("Near the end of calling hours")
        case "red": return qsTr("Outside calling hours")
        default: return ""
        }
    }
    function attemptsText(): string {
        if (!core)
            return ""
        const made = core.attemptsToday || 0
        return made === 0 ? qsTr("First attempt today") : qsTr("%1 attempt today").arg(ordinal(made + 1))
    }

    objectName: "preDialPanel"
    implicitWidth: 320
    implicitHeight: shown ? card.implicitHeight : 0
    visible: shown

    // The backend times the first paint of each presented number and ignores the later calls.
    // Held to the window only while the card shows: the render thread emits frameSwapped, and
    // each frame then crosses to the GUI thread through an object of Qt's QML engine that is
    // left allocated if the window goes first (see WindowDisposal).
    Connections {
        target: root.shown ? root.Window.window : null
        ignoreUnknownSignals: true

        function onFrameSwapped(): void {
            if (root.shown && root.core && typeof root.core.markPainted === "function")
                root.core.markPainted()
        }
    }

    Rectangle {
        id: card

        width: parent.width
        height: implicitHeight
        implicitHeight: content.implicitHeight + 28
        radius: 12
        color: root.surfaceCardColor
        border.width: 1
        border.color: root.borderColor

        ColumnLayout {
            id: content

            anchors.fill: parent
            anchors.margins: 14
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Text {
                    objectName: "preDialLocalTime"
                    text: root.localTimeKnown ? root.core.localTime : qsTr("Local time unknown")
                    color: root.localTimeKnown ? root.textPrimaryColor : root.textSecondaryColor
                    font.pixelSize: root.localTimeKnown ? 22 : 14
                    font.bold: root.localTimeKnown
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        objectName: "preDialZone"
                        Layout.fillWidth: true
                        visible: text !== ""
                        textFormat: Text.PlainText
                        text: root.localTimeKnown && root.core.zoneLabel ? qsTr("Local time in %1").arg(root.core.zoneLabel) : ""
                        color: root.textSecondaryColor
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        id: badgeChip

                        readonly property color tone: root.badgeColor(root.badge)

                        objectName: "preDialBadge"
                        visible: root.badge !== "unknown" && root.localTimeKnown
                        implicitWidth: badgeLabel.implicitWidth + 16
                        implicitHeight: badgeLabel.implicitHeight + 6
                        radius: 9
                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.16)
                        border.width: 1
                        border.color: tone

                        Text {
                            id: badgeLabel

                            objectName: "preDialBadgeText"
                            anchors.centerIn: parent
                            text: root.badgeText(root.badge)
                            color: badgeChip.tone
                            font.pixelSize: 11
                            font.bold: true
                        }
                    }
                }
            }
            Rectangle {
                objectName: "preDialDncBanner"
                Layout.fillWidth: true
                visible: root.core !== null && root.core.dnc === true
                implicitHeight: dncText.implicitHeight + 14
                radius: 8
                color: Qt.rgba(root.badColor.r, root.badColor.g, root.badColor.b, 0.16)
                border.width: 1
                border.color: root.badColor

                Text {
                    id: dncText

                    anchors.fill: parent
                    anchors.margins: 7
                    text: qsTr("On the do-not-call list. Calling this number is blocked.")
                    color: root.badColor
                    font.pixelSize: 12
                    font.bold: true
                    wrapMode: Text.WordWrap
                }
            }
            Text {
                objectName: "preDialHoursNote"
                Layout.fillWidth: true
                visible: root.badge === "red" && root.localTimeKnown && !(root.core && root.core.dnc === true)
                text: root.core && root.core.hoursAllowOverride === false
                      ? qsTr("It is outside calling hours there. Calling is blocked.")
                      : qsTr("It is outside calling hours there. You will be asked to confirm.")
                color: root.badColor
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            FieldRow {
                key: "lineType"
                label: qsTr("Number check")
                value: root.core ? root.lineTypeText(root.core.lineType || "") : ""
            }
            FieldRow {
                key: "lastCall"
                keys: ["lastCall", "lastOutcome"]
                label: qsTr("Last call")
                value: root.historyText()
            }
            FieldRow {
                key: "attempts"
                label: qsTr("Today")
                value: root.attemptsText()
            }
            FieldRow {
                key: "callback"
                label: qsTr("Callback")
                value: root.core ? qsTr("Scheduled %1").arg(root.core.callback || "") : ""
            }
            FieldRow {
                key: "bestTime"
                label: qsTr("Best time")
                value: root.core ? (root.core.bestTime || "") : ""
            }
            FieldRow {
                key: "health"
                label: qsTr("Outgoing numbers")
                value: root.core ? root.healthText(root.core.outgoingHealth || "") : ""
            }
            Text {
                objectName: "preDialUnavailableNote"
                Layout.fillWidth: true
                visible: root.core !== null && root.core.someUnavailable === true
                text: qsTr("Some details unavailable")
                color: root.textSecondaryColor
                font.pixelSize: 11
                font.italic: true
            }
        }
    }

    // One detail: its label, a pulsing bar while the answer is awaited, else its value, or
    // "Unavailable" / "Not known". Placed by hand, not by a row layout: a row layout sized a
    // wrapped value by its one-line height, so its second line ran into the next row and every
    // value below sat a row off its label.
    component FieldRow: Item {
        id: row

        property string key: ""
        property var keys: [key]
        property string label: ""
        property string value: ""
        readonly property string fieldState: root.stateOfAny(keys)
        readonly property real valueX: root.labelWidth + 8

        objectName: "preDialRow_" + key
        Layout.fillWidth: true
        implicitHeight: Math.max(labelText.implicitHeight,
                                 row.fieldState === "loading" ? skeleton.height : valueText.implicitHeight)

        Text {
            id: labelText

            objectName: "preDialLabel_" + row.key
            width: root.labelWidth
            text: row.label
            color: root.textSecondaryColor
            font.pixelSize: 12
            elide: Text.ElideRight
            onImplicitWidthChanged: root.noteLabelWidth(implicitWidth)
            Component.onCompleted: root.noteLabelWidth(implicitWidth)
        }
        Rectangle {
            id: skeleton

            objectName: "preDialSkeleton_" + row.key
            x: row.valueX
            y: (labelText.implicitHeight - height) / 2
            width: Math.max(0, row.width - row.valueX)
            height: 10
            visible: row.fieldState === "loading"
            radius: 5
            color: root.surfaceControlColor

            SequentialAnimation on opacity {
                running: row.fieldState === "loading" && root.shown
                loops: Animation.Infinite
                NumberAnimation { from: 1.0; to: 0.4; duration: 600 }
                NumberAnimation { from: 0.4; to: 1.0; duration: 600 }
            }
        }
        Text {
            id: valueText

            objectName: "preDialValue_" + row.key
            x: row.valueX
            width: Math.max(0, row.width - row.valueX)
            height: implicitHeight
            visible: row.fieldState !== "loading"
            // Platform texts (last outcome, best time) are plain text, never markup.
            textFormat: Text.PlainText
            text: row.fieldState === "present" ? row.value
                                               : row.fieldState === "unavailable" ? qsTr("Unavailable") : qsTr("Not known")
            color: row.fieldState === "present" ? root.textPrimaryColor : root.textSecondaryColor
            font.italic: row.fieldState !== "present"
            font.pixelSize: 12
            // A long value (a last call with its zone and outcome) takes more lines, and the
            // row grows with it, rather than losing its end.
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
