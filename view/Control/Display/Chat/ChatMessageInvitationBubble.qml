import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import UtilsCpp
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The card of a meeting invitation in a message: its state, day, subject, date and time range
// above; its description, participant count and Join below. It never changes the meeting. The
// description is written by the inviter: it is shown only as the encoder's rich text (escaped,
// links made anchors), so no markup of the inviter's draws, and no picture loads; its links
// go through the peer-link rules (dial through the gate, web and mail to the desktop).
ColumnLayout {
    id: root

    property ConferenceInfoGui conferenceInfoGui: null
    readonly property var conferenceInfo: conferenceInfoGui ? conferenceInfoGui.core : null
    property string timeRangeText: ""
    property bool linkHovered: false
    // The pre-dial object a description's dial link is judged by; the application's by default.
    property var preDial: AppCpp.preDial ?? null

    readonly property int meetingState: conferenceInfo && conferenceInfo.state !== undefined ? conferenceInfo.state : 0
    readonly property var startDate: conferenceInfo && conferenceInfo.dateTime ? conferenceInfo.dateTime : null
    readonly property string subject: conferenceInfo && conferenceInfo.subject ? String(conferenceInfo.subject) : ""
    readonly property string description: conferenceInfo && conferenceInfo.description ? String(conferenceInfo.description) : ""
    readonly property int participantCount: conferenceInfo && conferenceInfo.participantCount ? conferenceInfo.participantCount : 0
    readonly property var descriptionObj: description !== "" ? UtilsCpp.encodeTextToQmlRichFormat(description) : null
    readonly property string descriptionRichText: descriptionObj && descriptionObj.value ? String(descriptionObj.value) : ""

    signal mouseEvent(var event)

    // Reads the meeting itself: the bindings on it may not have followed yet. A meeting without
    // a start or a length has no range, and shows none of the meeting the card showed before.
    function updateTimeRange(): void {
        const info = conferenceInfoGui ? conferenceInfoGui.core : null
        if (!info || !info.dateTime || !(info.duration > 0)) {
            timeRangeText = ""
            return
        }
        timeRange.start = info.dateTime
        timeRange.durationMinutes = info.duration
        if (!timeRange.valid) {
            timeRangeText = ""
            return
        }
        timeRangeText = Utils.textOr(qsTr("ics_bubble_meeting_from"), "ics_bubble_meeting_from", "from ") + timeRange.startTime
                        + Utils.textOr(qsTr("ics_bubble_meeting_to"), "ics_bubble_meeting_to", " to ") + timeRange.endTime
                        + " (" + timeRange.zone + ")"
    }

    spacing: 0
    width: Utils.getSizeWithScreenRatio(490)

    onConferenceInfoChanged: updateTimeRange()
    Component.onCompleted: updateTimeRange()

    MeetingTimeRange {
        id: timeRange
    }
    DialGuard {
        id: dialGuard

        preDial: root.preDial
    }
    DialLatch {
        id: dialLatch

        calls: AppCpp.calls ?? null
    }
    DialDispatch {
        id: dialDispatch

        objectName: "invitationDialDispatch"
        guard: dialGuard
        latch: dialLatch
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            const window = UtilsCpp.getMainWindow()
            if (window)
                window.showConfirmationLambdaPopup(title, text, "", answer => dialDispatch.answer(questionId, answer === 1),
                                                   rejectText, acceptText)
            else
                dialDispatch.dropPending()
        }
        onRefused: (title, text, retry) => UtilsCpp.showInformationPopup(title, text, false)
    }
    PeerLinkDispatch {
        id: linkDispatch

        objectName: "invitationLinkDispatch"
        dialDispatch: dialDispatch
    }

    Control.Control {
        id: upperBox

        objectName: "invitationUpperBox"
        Layout.fillWidth: true
        padding: Utils.getSizeWithScreenRatio(16)
        background: Rectangle {
            color: DefaultStyle.grey_100
            radius: Utils.getSizeWithScreenRatio(10)
        }
        contentItem: ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(6)

            Text {
                objectName: "invitationStateText"
                visible: root.meetingState === TavrelEnums.ConferenceInfoState.Updated
                         || root.meetingState === TavrelEnums.ConferenceInfoState.Cancelled
                text: root.meetingState === TavrelEnums.ConferenceInfoState.Updated
                      ? Utils.textOr(qsTr("ics_bubble_meeting_modified"), "ics_bubble_meeting_modified", "Meeting has been updated") + " :"
                      : root.meetingState === TavrelEnums.ConferenceInfoState.Cancelled
                        ? Utils.textOr(qsTr("ics_bubble_meeting_cancelled"), "ics_bubble_meeting_cancelled", "Meeting has been cancelled") + " :"
                        : ""
                color: root.meetingState === TavrelEnums.ConferenceInfoState.Updated ? DefaultStyle.warning_600
                     : root.meetingState === TavrelEnums.ConferenceInfoState.Cancelled ? DefaultStyle.danger_500_main
                     : DefaultStyle.main2_600
                font: Typography.p2
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(10)
                Layout.fillWidth: true

                Item {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: dayBox.implicitWidth
                    Layout.preferredHeight: dayBox.implicitHeight

                    DropShadow {
                        anchors.fill: dayBox
                        source: dayBox
                        color: DefaultStyle.grey_1000
                        opacity: 0.1
                        radius: 8
                        samples: 17
                    }
                    Control.Control {
                        id: dayBox

                        objectName: "invitationDayBox"
                        topPadding: Utils.getSizeWithScreenRatio(4)
                        bottomPadding: Utils.getSizeWithScreenRatio(6)
                        leftPadding: Utils.getSizeWithScreenRatio(13)
                        rightPadding: Utils.getSizeWithScreenRatio(13)
                        background: Rectangle {
                            color: DefaultStyle.grey_0
                            radius: Utils.getSizeWithScreenRatio(10)
                        }
                        contentItem: ColumnLayout {
                            spacing: Utils.getSizeWithScreenRatio(2)

                            Text {
                                objectName: "invitationWeekday"
                                text: {
                                    if (!root.startDate)
                                        return ""
                                    const day = root.startDate.toLocaleString(Qt.locale(), "ddd")
                                    return day.charAt(0).toUpperCase() + day.slice(1)
                                }
                                horizontalAlignment: Text.AlignHCenter
                                color: DefaultStyle.main2_500_main
                                font.pixelSize: Typography.p4.pixelSize
                                font.weight: Typography.p4.weight
                                Layout.fillWidth: true
                            }
                            Rectangle {
                                width: Utils.getSizeWithScreenRatio(23)
                                height: width
                                radius: width / 2
                                color: DefaultStyle.main1_500_main
                                Layout.alignment: Qt.AlignHCenter
                                Layout.preferredWidth: width
                                Layout.preferredHeight: height

                                Text {
                                    objectName: "invitationDayOfMonth"
                                    anchors.centerIn: parent
                                    text: root.startDate ? String(root.startDate.getDate()) : ""
                                    color: DefaultStyle.grey_0
                                    font: Typography.h4
                                }
                            }
                        }
                    }
                }
                ColumnLayout {
                    spacing: -Utils.getSizeWithScreenRatio(2)
                    Layout.fillWidth: true

                    RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(8)
                        Layout.fillWidth: true

                        EffectImage {
                            imageSource: AppIcons.videoconference
                            colorizationColor: DefaultStyle.main2_600
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                            Layout.alignment: Qt.AlignTop
                        }
                        Text {
                            objectName: "invitationSubject"
                            identityText: root.subject
                            privacySensitive: true
                            color: DefaultStyle.main2_600
                            font: Typography.p2
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(8)
                        Layout.fillWidth: true

                        Text {
                            objectName: "invitationDate"
                            text: root.startDate ? root.startDate.toLocaleString(Qt.locale(), "dddd d MMMM yyyy") : ""
                            color: DefaultStyle.main2_500_main
                            font: Typography.p4
                            Layout.fillWidth: true
                        }
                        RoundButton {
                            objectName: "invitationCalendarButton"
                            style: ButtonStyle.noBackground
                            icon.source: AppIcons.calendarPlus
                            icon.width: Utils.getSizeWithScreenRatio(16)
                            icon.height: Utils.getSizeWithScreenRatio(16)
                            padding: Utils.getSizeWithScreenRatio(6)
                            Accessible.name: Utils.textOr(qsTr("meeting_add_to_calendar_accessible_name"),
                                                          "meeting_add_to_calendar_accessible_name", "Add to calendar")
                            onClicked: {
                                if (root.conferenceInfo && typeof root.conferenceInfo.exportConferenceToICS === "function")
                                    root.conferenceInfo.exportConferenceToICS()
                            }
                        }
                    }
                    Text {
                        objectName: "invitationTimeRange"
                        text: root.timeRangeText
                        color: DefaultStyle.main2_500_main
                        font: Typography.p4
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
    // The seam: squares the upper box's lower corners and the lower box's upper ones.
    Rectangle {
        visible: lowerBox.visible
        color: DefaultStyle.grey_100
        Layout.fillWidth: true
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(10)
        Layout.topMargin: -Utils.getSizeWithScreenRatio(10)
    }
    Rectangle {
        visible: lowerBox.visible
        color: DefaultStyle.grey_0
        z: 1
        Layout.fillWidth: true
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(10)
        Layout.bottomMargin: -Utils.getSizeWithScreenRatio(10)
    }
    Control.Control {
        id: lowerBox

        objectName: "invitationLowerBox"
        visible: root.description.length > 0 || root.participantCount > 0
        padding: Utils.getSizeWithScreenRatio(16)
        Layout.fillWidth: true
        background: Rectangle {
            color: DefaultStyle.grey_0
            radius: Utils.getSizeWithScreenRatio(10)

            MouseArea {
                objectName: "invitationLowerBoxMouseArea"
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                cursorShape: root.linkHovered ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: mouse => root.mouseEvent(mouse)
            }
        }
        contentItem: ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(10)

            ColumnLayout {
                spacing: 0
                visible: root.description.length > 0
                Layout.fillWidth: true

                Text {
                    objectName: "invitationDescriptionTitle"
                    text: Utils.textOr(qsTr("ics_bubble_description_title"), "ics_bubble_description_title", "Description")
                    color: DefaultStyle.main2_800
                    font: Typography.p4
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "invitationDescription"
                    text: root.descriptionRichText
                    // Only the encoder's output is ever rich here: everything of the inviter's is escaped.
                    textFormat: Text.RichText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: DefaultStyle.main2_500_main
                    font: Typography.p4
                    Layout.fillWidth: true
                    onLinkActivated: link => linkDispatch.activate(link)
                    onLinkHovered: link => root.linkHovered = link !== ""
                }
            }
            RowLayout {
                objectName: "invitationParticipantsRow"
                visible: root.participantCount > 0
                spacing: Utils.getSizeWithScreenRatio(10)
                Layout.fillWidth: true
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)

                EffectImage {
                    imageSource: AppIcons.usersTwo
                    colorizationColor: DefaultStyle.main2_600
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                }
                Text {
                    objectName: "invitationParticipantCount"
                    text: Utils.textOr(qsTr("ics_bubble_participants", "", root.participantCount), "ics_bubble_participants",
                                       root.participantCount === 1 ? "%1 participant" : "%1 participants").arg(root.participantCount)
                    color: DefaultStyle.main2_800
                    font: Typography.p4
                }
                Item {
                    Layout.fillWidth: true
                }
                MediumButton {
                    objectName: "invitationJoinButton"
                    visible: !SettingsCpp.disableMeetingsFeature
                             && root.meetingState !== TavrelEnums.ConferenceInfoState.Cancelled
                    text: Utils.textOr(qsTr("ics_bubble_join"), "ics_bubble_join", "Join")
                    onClicked: {
                        const callsWindow = UtilsCpp.getOrCreateCallsWindow()
                        if (!callsWindow)
                            return
                        callsWindow.setupConference(root.conferenceInfoGui)
                        UtilsCpp.smartShowWindow(callsWindow)
                    }
                }
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
