import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The fields of one meeting: subject (while scheduling), day, start and end, time zone,
// description, participants and invitations. Every edit goes straight into the meeting's core;
// the host saves or undoes. The meeting stays within one day: after opening, the start and the
// end lie on the day shown, the end between the start and 23:59.
FocusScope {
    id: root

    property bool isCreation: false
    property var conferenceInfoGui: null
    readonly property var core: conferenceInfoGui ? conferenceInfoGui.core : null
    // The longest subject the meetings' invitations carry.
    readonly property int subjectMaximumLength: 256

    signal addParticipantsRequested()

    height: childrenRect.height
    implicitHeight: childrenRect.height

    ColumnLayout {
        id: formColumn

        width: root.width
        spacing: Utils.getSizeWithScreenRatio(16)

        // The hour and minute the selectors show, and the day chosen, make the meeting's times.
        function applyDay(day: var): void {
            if (!root.core || day === undefined || day === null)
                return
            const sh = startHour.selectedHour
            const sm = startHour.selectedMin
            root.core.dateTime = UtilsCpp.createDateTime(day, sh, sm)
            root.core.endDateTime = UtilsCpp.createDateTime(day, endHour.selectedHour, endHour.selectedMin)
            startHour.selectedDateTime = UtilsCpp.createDateTime(day, sh, sm)
            endHour.selectedDateTime = UtilsCpp.createDateTime(day, endHour.selectedHour, endHour.selectedMin)
        }

        Component.onCompleted: {
            if (!root.core)
                return
            endHour.selectedDateTime = root.core.endDateTime
            startHour.selectedDateTime = root.core.dateTime
            startDate.calendar.selectedDate = root.core.dateTime
            confTitle.text = root.core.subject !== "" ? root.core.subject : confTitle.defaultText
            descriptionEdit.text = root.core.description
        }

        RowLayout {
            objectName: "meetingKindRow"
            visible: root.isCreation && !SettingsCpp.disableBroadcastFeature
            Layout.topMargin: Utils.getSizeWithScreenRatio(20)
            Layout.bottomMargin: Utils.getSizeWithScreenRatio(20)
            spacing: Utils.getSizeWithScreenRatio(18)

            CheckableButton {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(151)
                enabled: false
                autoExclusive: true
                checked: true
                style: ButtonStyle.secondary
                icon.source: AppIcons.videoconference
                icon.width: Utils.getSizeWithScreenRatio(24)
                icon.height: Utils.getSizeWithScreenRatio(24)
                text: Utils.textOr(qsTr("meeting_schedule_meeting_label"), "meeting_schedule_meeting_label", "Meeting")
            }
            CheckableButton {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(151)
                enabled: false
                autoExclusive: true
                checked: false
                style: ButtonStyle.secondary
                icon.source: AppIcons.slide
                icon.width: Utils.getSizeWithScreenRatio(24)
                icon.height: Utils.getSizeWithScreenRatio(24)
                text: Utils.textOr(qsTr("meeting_schedule_broadcast_label"), "meeting_schedule_broadcast_label", "Webinar")
            }
        }
        Section {
            visible: root.isCreation
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(16)
            content: RowLayout {
                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(8)

                EffectImage {
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    imageSource: AppIcons.videoconference
                    colorizationColor: DefaultStyle.main2_600
                }
                TextInput {
                    id: confTitle

                    property string defaultText: Utils.textOr(qsTr("meeting_schedule_subject_hint"), "meeting_schedule_subject_hint", "Add a title")

                    objectName: "meetingTitleField"
                    Layout.fillWidth: true
                    focus: true
                    activeFocusOnTab: true
                    clip: true
                    maximumLength: root.subjectMaximumLength
                    color: DefaultStyle.main2_600
                    selectionColor: DefaultStyle.main1_500_main
                    selectedTextColor: DefaultStyle.grey_0
                    font.family: DefaultStyle.defaultFont
                    font.pixelSize: Utils.getSizeWithScreenRatio(20)
                    font.weight: Typography.h3.weight
                    Accessible.role: Accessible.EditableText
                    Accessible.name: Utils.textOr(qsTr("meeting_title_accessible_name"), "meeting_title_accessible_name", "Meeting title")
                    KeyNavigation.down: startDate
                    onActiveFocusChanged: {
                        if (activeFocus) {
                            if (text === defaultText)
                                clear()
                            else
                                selectAll()
                        } else if (text === "") {
                            text = defaultText
                        }
                    }
                    onTextEdited: {
                        if (root.core)
                            root.core.subject = text
                    }
                }
            }
        }
        Section {
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(16)
            content: [
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Utils.getSizeWithScreenRatio(8)

                    EffectImage {
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                        imageSource: AppIcons.clock
                        colorizationColor: DefaultStyle.main2_600
                    }
                    CalendarComboBox {
                        id: startDate

                        objectName: "meetingStartDate"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                        background.visible: root.isCreation
                        indicator.visible: root.isCreation
                        contentText.font.weight: root.isCreation ? Font.Bold : Font.Normal
                        accessibleLabel: Utils.textOr(qsTr("day_accessible_name"), "day_accessible_name", "Day")
                        KeyNavigation.up: confTitle
                        KeyNavigation.down: startHour
                        onSelectedDateChanged: formColumn.applyDay(selectedDate)
                    }
                },
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Utils.getSizeWithScreenRatio(8)

                    Item {
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    }
                    TimeComboBox {
                        id: startHour

                        objectName: "meetingStartHour"
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(94)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                        background.visible: root.isCreation
                        contentText.font.weight: root.isCreation ? Font.Bold : Font.Normal
                        accessibleLabel: Utils.textOr(qsTr("start_time_accessible_name"), "start_time_accessible_name", "Start time")
                        KeyNavigation.up: startDate
                        KeyNavigation.down: timeZoneCbox
                        KeyNavigation.left: endHour
                        KeyNavigation.right: endHour
                        onSelectedDateTimeChanged: {
                            if (!root.core || !isSet(selectedDateTime))
                                return
                            root.core.dateTime = selectedDateTime
                            endHour.minTime = selectedDateTime
                            endHour.maxTime = UtilsCpp.createDateTime(selectedDateTime, 23, 59)
                            if (root.isCreation)
                                endHour.selectedDateTime = UtilsCpp.addSecs(selectedDateTime, 3600)
                        }
                    }
                    TimeComboBox {
                        id: endHour

                        objectName: "meetingEndHour"
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(94)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                        background.visible: root.isCreation
                        contentText.font.weight: root.isCreation ? Font.Bold : Font.Normal
                        accessibleLabel: Utils.textOr(qsTr("end_time_accessible_name"), "end_time_accessible_name", "End time")
                        KeyNavigation.up: startDate
                        KeyNavigation.down: timeZoneCbox
                        KeyNavigation.left: startHour
                        KeyNavigation.right: startHour
                        onSelectedDateTimeChanged: {
                            if (root.core && isSet(selectedDateTime))
                                root.core.endDateTime = selectedDateTime
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        id: durationLabel

                        readonly property int durationSec: UtilsCpp.secsTo(startHour.selectedTimeString, endHour.selectedTimeString)
                        readonly property int hour: Math.trunc(durationSec / 3600)
                        readonly property int min: Math.trunc((durationSec - hour * 3600) / 60)

                        objectName: "meetingDuration"
                        wrapMode: Text.NoWrap
                        font.pixelSize: Typography.p2l.pixelSize
                        font.weight: Typography.p2l.weight
                        text: durationSec <= 0 ? "" : (hour > 0 ? hour + "h" : "") + (min > 0 ? min + "mn" : "")
                    }
                },
                ComboBox {
                    id: timeZoneCbox

                    objectName: "meetingTimeZone"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                    visible: timeZoneProxy.count > 0
                    hoverEnabled: true
                    oneLine: true
                    constantImageSource: AppIcons.globe
                    weight: Typography.p2l.weight
                    leftMargin: 0
                    listView.implicitHeight: Utils.getSizeWithScreenRatio(250)
                    popup.height: Utils.getSizeWithScreenRatio(250)
                    accessibleLabel: Utils.textOr(qsTr("timezone_accessible_name"), "timezone_accessible_name", "Timezone")
                    model: TimeZoneProxy {
                        id: timeZoneProxy
                    }
                    currentIndex: !root.core || timeZoneProxy.count <= 0 ? -1 : timeZoneProxy.getIndex(root.core.timeZoneModel)
                    background: Rectangle {
                        color: timeZoneCbox.hovered || timeZoneCbox.down ? DefaultStyle.grey_100 : "transparent"
                        radius: Utils.getSizeWithScreenRatio(4)
                    }
                    onCurrentIndexChanged: {
                        // The meeting's own zone already on this row: nothing to write.
                        if (!root.core || currentIndex < 0 || timeZoneProxy.getIndex(root.core.timeZoneModel) === currentIndex)
                            return
                        const zone = timeZoneProxy.data(timeZoneProxy.index(currentIndex, 0), 1)
                        if (zone)
                            root.core.timeZoneModel = zone
                    }
                }
            ]
        }
        Section {
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(16)
            content: RowLayout {
                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(8)

                EffectImage {
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    Layout.alignment: Qt.AlignTop
                    imageSource: AppIcons.note
                    colorizationColor: DefaultStyle.main2_600
                }
                TextArea {
                    id: descriptionEdit

                    objectName: "meetingDescription"
                    Layout.fillWidth: true
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(275)
                    leftPadding: Utils.getSizeWithScreenRatio(8)
                    rightPadding: Utils.getSizeWithScreenRatio(8)
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WordWrap
                    color: DefaultStyle.main2_600
                    font.family: DefaultStyle.defaultFont
                    font.pixelSize: Typography.p1.pixelSize
                    font.weight: Typography.p1.weight
                    placeholderText: Utils.textOr(qsTr("meeting_schedule_description_hint"), "meeting_schedule_description_hint", "Add a description")
                    placeholderTextColor: DefaultStyle.main2_600
                    placeholderWeight: Typography.p2l.weight
                    Accessible.name: Utils.textOr(qsTr("meeting_description_accessible_name"), "meeting_description_accessible_name", "Description")
                    KeyNavigation.tab: addParticipantsButton
                    background: Rectangle {
                        anchors.fill: parent
                        color: descriptionEdit.hovered || descriptionEdit.activeFocus ? DefaultStyle.grey_100 : "transparent"
                        radius: Utils.getSizeWithScreenRatio(4)
                    }
                    onEditingFinished: {
                        if (root.core)
                            root.core.description = text
                    }
                    Keys.onEscapePressed: event => {
                        text = root.core ? root.core.description : ""
                        const next = nextItemInFocusChain()
                        if (next)
                            next.forceActiveFocus(Qt.TabFocusReason)
                        event.accepted = true
                    }
                }
            }
        }
        Section {
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(16)
            content: [
                Button {
                    id: addParticipantsButton

                    objectName: "addParticipantsButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                    leftPadding: 0
                    Accessible.name: Utils.textOr(qsTr("meeting_schedule_add_participants_title"), "meeting_schedule_add_participants_title",
                                                  "Add participants")
                    background: Rectangle {
                        color: addParticipantsButton.hovered || addParticipantsButton.activeFocus ? DefaultStyle.grey_100 : "transparent"
                        radius: Utils.getSizeWithScreenRatio(4)
                    }
                    contentItem: RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(8)

                        EffectImage {
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                            imageSource: AppIcons.videoconference
                            colorizationColor: DefaultStyle.main2_600
                        }
                        Text {
                            Layout.fillWidth: true
                            text: addParticipantsButton.Accessible.name
                            wrapMode: Text.NoWrap
                            maximumLineCount: 1
                            font.pixelSize: Typography.p2l.pixelSize
                            font.weight: Typography.p2l.weight
                        }
                    }
                    onClicked: root.addParticipantsRequested()
                },
                ListView {
                    id: participantList

                    objectName: "meetingParticipantList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(contentHeight, Utils.getSizeWithScreenRatio(250))
                    clip: true
                    model: root.core ? root.core.participants : []
                    Control.ScrollBar.vertical: participantScrollBar
                    delegate: Item {
                        id: participantRow

                        required property var modelData
                        required property int index
                        readonly property string address: modelData && modelData.address ? modelData.address : ""
                        readonly property var displayNameObj: UtilsCpp.getDisplayName(address)
                        readonly property string displayName: displayNameObj && displayNameObj.value ? String(displayNameObj.value) : ""

                        objectName: "meetingParticipantRow"
                        width: participantList.width - (participantScrollBar.visible ? participantScrollBar.width : 0)
                        height: Utils.getSizeWithScreenRatio(56)

                        RowLayout {
                            anchors.fill: parent
                            spacing: Utils.getSizeWithScreenRatio(16)

                            Avatar {
                                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                                _address: participantRow.address
                                shadowEnabled: false
                                secured: friendSecurityLevel === TavrelEnums.SecurityLevel.EndToEndEncryptedAndVerified
                            }
                            Text {
                                objectName: "meetingParticipantName"
                                Layout.fillWidth: true
                                text: UtilsCpp.maskPhone(participantRow.displayName, SettingsCpp.privacyMode)
                                wrapMode: Text.NoWrap
                                maximumLineCount: 1
                                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                            }
                            Button {
                                objectName: "meetingParticipantRemoveButton"
                                Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                                Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                                Layout.rightMargin: Utils.getSizeWithScreenRatio(10)
                                padding: 0
                                style: ButtonStyle.noBackgroundOrange
                                icon.source: AppIcons.closeX
                                icon.width: Utils.getSizeWithScreenRatio(24)
                                icon.height: Utils.getSizeWithScreenRatio(24)
                                Accessible.name: Utils.textOr(qsTr("remove_participant_accessible_name"), "remove_participant_accessible_name",
                                                              "Remove participant %1")
                                                 .arg(UtilsCpp.maskPhone(participantRow.displayName !== "" ? participantRow.displayName
                                                                                                           : participantRow.address,
                                                                         SettingsCpp.privacyMode))
                                onClicked: {
                                    if (root.core)
                                        root.core.removeParticipant(participantRow.index)
                                }
                            }
                        }
                    }
                    ScrollBar {
                        id: participantScrollBar

                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        anchors.right: parent.right
                        policy: Control.ScrollBar.AsNeeded
                        visible: participantList.contentHeight > participantList.height
                    }
                }
            ]
        }
        Switch {
            id: inviteSwitch

            objectName: "meetingInviteSwitch"
            leftPadding: 0
            text: Utils.textOr(qsTr("meeting_schedule_send_invitations_title"), "meeting_schedule_send_invitations_title",
                               "Send an invitation to participants")
            checked: root.core ? root.core.inviteEnabled : false
            onToggled: {
                if (root.core)
                    root.core.inviteEnabled = checked
            }
        }
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: Utils.getSizeWithScreenRatio(1)
        }
    }
}
