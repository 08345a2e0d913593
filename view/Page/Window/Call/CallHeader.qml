import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The band across the top of the call window: what the shown call is doing (state or party,
// running time), how its media is protected, and the toggles of the encryption, statistics
// and agent-mode pages. It sends no call request of its own.
Rectangle {
    id: root

    readonly property var callCore: mainWindow.callCore
    readonly property int callState: mainWindow.callState
    readonly property bool inWaitingRoom: mainWindow.middleItemStackView.currentItem
                                          && mainWindow.middleItemStackView.currentItem.objectName === "waitingRoom"
    readonly property var waitingRoomInfo: inWaitingRoom ? mainWindow.middleItemStackView.currentItem.conferenceInfo : null
    readonly property bool connectedNow: callState === TavrelEnums.CallState.Connected
                                         || callState === TavrelEnums.CallState.StreamsRunning
    readonly property alias callStatusText: callStatusText
    readonly property alias conferenceDate: conferenceDate
    readonly property alias encryptionStatusText: encryptionStatusText
    readonly property alias openStatisticPanelButton: openStatisticPanelButton
    readonly property alias agentModeButton: agentModeButton
    readonly property alias securityStateLayout: securityStateLayout
    readonly property alias screenSharingOrRecordBanner: screenSharingOrRecordBanner

    function derivedRemoteName(): string {
        if (!callCore)
            return ""
        if (connectedNow)
            return callCore.remoteName
        const direction = callCore.dir === TavrelEnums.CallDir.Outgoing
                          ? Utils.textOr(qsTr("outgoing"), "outgoing", "Outgoing") : Utils.textOr(qsTr("incoming"), "incoming", "Incoming")
        return Utils.textOr(qsTr("call_dir"), "call_dir", "%1 call").arg(direction)
    }
    // Whether a call in that state has been connected: the security line shows from then on.
    function isPastConnection(state: int): bool {
        return [TavrelEnums.CallState.Connected, TavrelEnums.CallState.StreamsRunning, TavrelEnums.CallState.Pausing,
                TavrelEnums.CallState.Paused, TavrelEnums.CallState.PausedByRemote, TavrelEnums.CallState.Resuming,
                TavrelEnums.CallState.Updating, TavrelEnums.CallState.UpdatedByRemote, TavrelEnums.CallState.Referred,
                TavrelEnums.CallState.Error].indexOf(state) >= 0
    }
    function togglePage(name: string, component: var): void {
        const panel = mainWindow.rightPanel
        if (panel.visible && panel.loadedPageName() === name) {
            panel.visible = false
            return
        }
        panel.visible = true
        panel.replace(component)
    }
    // The window moved to another call: the party name and the security line are taken from
    // that call as it stands, not carried over from the earlier one.
    function deriveAfresh(): void {
        callStatusText.remoteName = callCore && isPastConnection(callState) ? callCore.remoteName : derivedRemoteName()
        securityStateLayout.visible = callCore !== null && isPastConnection(callState)
    }

    objectName: "headerItem"
    implicitHeight: Utils.getSizeWithScreenRatio(56)
    Layout.minimumHeight: Utils.getSizeWithScreenRatio(56)
    color: DefaultStyle.surfaceRail

    onCallCoreChanged: deriveAfresh()
    onCallStateChanged: {
        if (connectedNow && callCore)
            callStatusText.remoteName = callCore.remoteName
        if (callState === TavrelEnums.CallState.Connected)
            securityStateLayout.visible = true
        else if (callState === TavrelEnums.CallState.End || callState === TavrelEnums.CallState.Released)
            securityStateLayout.visible = false
        // The recolouring of the icon is not refreshed reliably otherwise.
        callStatusIconLoader.active = false
        callStatusIconLoader.active = true
    }
    Component.onCompleted: deriveAfresh()

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: DefaultStyle.borderSubtle
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Utils.getSizeWithScreenRatio(20)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(20)
        spacing: Utils.getSizeWithScreenRatio(12)

        RowLayout {
            spacing: Utils.getSizeWithScreenRatio(10)
            Layout.alignment: Qt.AlignVCenter

            Loader {
                id: callStatusIconLoader

                Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                sourceComponent: EffectImage {
                    id: callStatusIcon

                    readonly property var row: {
                        const core = root.callCore
                        if (!core)
                            return { "image": "", "tint": DefaultStyle.danger_500_main }
                        if (root.callState === TavrelEnums.CallState.End || root.callState === TavrelEnums.CallState.Released)
                            return { "image": AppIcons.endCall, "tint": DefaultStyle.danger_500_main }
                        if (core.paused || root.callState === TavrelEnums.CallState.Paused
                                || root.callState === TavrelEnums.CallState.PausedByRemote)
                            return { "image": AppIcons.pause, "tint": DefaultStyle.danger_500_main }
                        if (mainWindow.conference)
                            return { "image": AppIcons.videoconference, "tint": DefaultStyle.danger_500_main }
                        if (core.dir === TavrelEnums.CallDir.Outgoing)
                            return { "image": AppIcons.arrowUpRight, "tint": DefaultStyle.info_500_main }
                        return { "image": AppIcons.arrowDownLeft, "tint": DefaultStyle.success_500_main }
                    }

                    objectName: "callStatusIcon"
                    imageSource: root.inWaitingRoom ? AppIcons.videoconference : row.image
                    colorizationColor: row.tint
                }
            }
            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(6)

                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(10)

                    Text {
                        id: callStatusText

                        property string remoteName: ""

                        objectName: "callStatusText"
                        color: DefaultStyle.main2_900
                        font.pixelSize: Typography.h3.pixelSize
                        font.weight: Typography.h3.weight
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        Layout.maximumWidth: Utils.getSizeWithScreenRatio(420)
                        text: {
                            if (root.inWaitingRoom)
                                return root.waitingRoomInfo && root.waitingRoomInfo.core ? root.waitingRoomInfo.core.subject : ""
                            const core = root.callCore
                            if (core && (root.callState === TavrelEnums.CallState.End
                                         || root.callState === TavrelEnums.CallState.Released))
                                return mainWindow.callFailed(mainWindow.call) ? qsTr("Call failed")
                                                                              : Utils.textOr(qsTr("call_ended"), "call_ended", "Call ended")
                            if (core && core.paused) {
                                if (mainWindow.conference)
                                    return Utils.textOr(qsTr("conference_paused"), "conference_paused", "Meeting paused")
                                if (root.callState === TavrelEnums.CallState.PausedByRemote)
                                    return Utils.textOr(qsTr("call_paused_by_remote"), "call_paused_by_remote", "Call paused by remote")
                                return Utils.textOr(qsTr("call_paused"), "call_paused", "Call paused")
                            }
                            if (mainWindow.conference && mainWindow.conference.core)
                                return mainWindow.conference.core.subject
                            return UtilsCpp.maskPhone(remoteName, SettingsCpp.privacyMode)
                        }
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Rectangle {
                        objectName: "callStatusBar"
                        visible: root.callCore !== null && root.connectedNow
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(2)
                        Layout.fillHeight: true
                        Layout.topMargin: Utils.getSizeWithScreenRatio(10)
                        Layout.bottomMargin: Utils.getSizeWithScreenRatio(2)
                        color: DefaultStyle.main2_900
                    }
                    Text {
                        objectName: "callTimer"
                        visible: root.connectedNow
                        text: root.callCore ? UtilsCpp.formatElapsedTime(root.callCore.groupDuration) : ""
                        color: DefaultStyle.accent
                        font.family: DefaultStyle.monoFont
                        font.pixelSize: Typography.h4.pixelSize
                        font.weight: Typography.h4.weight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        id: conferenceDate

                        objectName: "conferenceDate"
                        Layout.leftMargin: Utils.getSizeWithScreenRatio(14)
                        text: root.inWaitingRoom && root.waitingRoomInfo && root.waitingRoomInfo.core
                              ? root.waitingRoomInfo.core.startEndDateString : ""
                        color: DefaultStyle.main2_900
                        font.pixelSize: Typography.p1.pixelSize
                        font.weight: Typography.p1.weight
                        font.capitalization: Font.Capitalize
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                RowLayout {
                    id: securityStateLayout

                    // What the security line shows for the call's encryption. Every text is
                    // readable on the rail: an unencrypted call in the warning colour.
                    readonly property var row: {
                        const core = root.callCore
                        if (!core)
                            return { "icon": "", "iconColor": "transparent", "text": "", "textColor": DefaultStyle.textSecondary }
                        const encrypted = qsTr("Encrypted connection")
                        let shown
                        switch (core.encryption) {
                        case TavrelEnums.MediaEncryption.Srtp:
                            shown = { "icon": AppIcons.lockSimple, "iconColor": DefaultStyle.info_500_main, "text": encrypted,
                                      "textColor": DefaultStyle.info_500_main }
                            break
                        case TavrelEnums.MediaEncryption.Dtls:
                            shown = { "icon": AppIcons.lockSimpleOpen, "iconColor": DefaultStyle.textSecondary, "text": encrypted,
                                      "textColor": DefaultStyle.textSecondary }
                            break
                        case TavrelEnums.MediaEncryption.Zrtp:
                            shown = core.isMismatch || !core.tokenVerified
                                    ? { "icon": AppIcons.warningCircle, "iconColor": DefaultStyle.warning_600,
                                        "text": Utils.textOr(qsTr("call_zrtp_sas_validation_required"), "call_zrtp_sas_validation_required",
                                                             "Validation required"), "textColor": DefaultStyle.warning_600 }
                                    : { "icon": AppIcons.lockKey, "iconColor": DefaultStyle.info_500_main, "text": encrypted,
                                        "textColor": DefaultStyle.info_500_main }
                            break
                        default:
                            shown = { "icon": AppIcons.lockSimpleOpen, "iconColor": DefaultStyle.warning_600,
                                      "text": Utils.textOr(qsTr("call_not_encrypted"), "call_not_encrypted", "Unencrypted call"),
                                      "textColor": DefaultStyle.warning_600 }
                        }
                        return shown
                    }

                    objectName: "securityStateLayout"
                    visible: false
                    spacing: Utils.getSizeWithScreenRatio(5)

                    EffectImage {
                        objectName: "securityIcon"
                        visible: root.callCore !== null
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(15)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(15)
                        imageSource: securityStateLayout.row.icon
                        colorizationColor: securityStateLayout.row.iconColor
                    }
                    // One "Encrypted connection" in the header: on a live SRTP call the security
                    // text is drawn as the edge badge (its pill and tooltip), not beside a second one.
                    Text {
                        id: encryptionStatusText

                        readonly property bool asBadge: mainWindow.encryptedLive

                        function toggleEncryptionPanel(): void {
                            root.togglePage("encryptionPanel", mainWindow.encryptionPanel)
                        }

                        objectName: "encryptionStatusText"
                        text: securityStateLayout.row.text
                        color: asBadge ? DefaultStyle.accent : securityStateLayout.row.textColor
                        font.family: asBadge ? DefaultStyle.monoFont : DefaultStyle.defaultFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(asBadge ? 11 : 12)
                        font.weight: asBadge ? Font.Normal : 400
                        leftPadding: asBadge ? Utils.getSizeWithScreenRatio(10) : 0
                        rightPadding: leftPadding
                        topPadding: asBadge ? Utils.getSizeWithScreenRatio(4) : 0
                        bottomPadding: topPadding
                        activeFocusOnTab: securityStateLayout.visible
                        KeyNavigation.tab: openStatisticPanelButton
                        KeyNavigation.backtab: mainWindow.lastButtonInBottomTab ?? null
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                                toggleEncryptionPanel()
                                event.accepted = true
                            }
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.description: asBadge ? encryptedEdgeBadge.edgeTooltipText : ""
                        Accessible.onPressAction: toggleEncryptionPanel()

                        Rectangle {
                            id: encryptedEdgeBadge

                            readonly property string edgeTooltipText: "Encrypted with TLS + SRTP to our servers"

                            objectName: "encryptedEdgeBadge"
                            visible: encryptionStatusText.asBadge
                            anchors.fill: parent
                            z: -1
                            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusPill)
                            color: DefaultStyle.surfaceCard
                            border.width: 1
                            border.color: DefaultStyle.accent
                            // Read by the security text, which carries the description.
                            Accessible.ignored: true

                            ToolTip {
                                id: encryptedEdgeToolTip

                                objectName: "encryptedEdgeToolTip"
                                delay: 200
                                visible: badgeHover.containsMouse && mainWindow.encryptedLive
                                text: encryptedEdgeBadge.edgeTooltipText
                            }
                        }
                        Rectangle {
                            objectName: "encryptionFocusFrame"
                            visible: encryptionStatusText.activeFocus
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: 4
                            color: "transparent"
                            border.width: 2
                            border.color: DefaultStyle.focusRingColor
                        }
                        MouseArea {
                            id: badgeHover

                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: encryptionStatusText.toggleEncryptionPanel()
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
            }
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            id: openStatisticPanelButton

            readonly property int quality: root.callCore ? Math.trunc(root.callCore.quality) : 0
            // A call is rated (from 1 up) only while its media runs: before that (ringing, on
            // hold, no call) nothing is known, which is no bad news.
            readonly property bool rated: root.connectedNow && quality >= 1
            readonly property color tint: !rated ? DefaultStyle.textDisabled
                                        : quality >= 2 ? DefaultStyle.main2_900 : DefaultStyle.danger_500_main

            objectName: "openStatisticPanelButton"
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(40)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(40)
            style: ButtonStyle.noBackgroundLightBorder
            // Unrated, the bars show greyed out: the no-signal glyph alone reads as a stray dot.
            icon.source: !rated || quality >= 4 ? AppIcons.cellSignalFull : quality === 3 ? AppIcons.cellSignalMedium
                       : quality === 2 ? AppIcons.cellSignalLow : AppIcons.cellSignalNone
            icon.width: Utils.getSizeWithScreenRatio(32)
            icon.height: Utils.getSizeWithScreenRatio(32)
            contentImageColor: tint
            hoveredImageColor: tint
            pressedImageColor: tint
            Accessible.name: Utils.textOr(qsTr("open_statistic_panel_accessible_name"), "open_statistic_panel_accessible_name",
                                          "Open statistic panel")
            KeyNavigation.tab: agentModeButton.visible ? agentModeButton
                             : mainWindow.rightPanel.visible ? null : (mainWindow.firstButtonInBottomTab ?? null)
            KeyNavigation.backtab: encryptionStatusText.activeFocusOnTab ? encryptionStatusText : (mainWindow.lastButtonInBottomTab ?? null)
            onClicked: root.togglePage("statsPanel", mainWindow.statsPanel)
        }
        // Asks for the agent-mode page; the page toggles it (a second ask hides it) and any other
        // page unchecks it (the side panel's page toggles).
        AgentModeButton {
            id: agentModeButton

            callReady: !!AppCpp.agentModeClient && root.callCore !== null && !mainWindow.isConference
            KeyNavigation.backtab: openStatisticPanelButton
            KeyNavigation.tab: mainWindow.rightPanel.visible ? null : (mainWindow.firstButtonInBottomTab ?? null)
            onPanelRequested: root.togglePage("agentModePanel", mainWindow.agentModePanel)

            // Checked only while its page shows: the panel closed by Escape or its close button
            // leaves no checked button behind.
            Connections {
                target: mainWindow.rightPanel
                function onVisibleChanged() {
                    if (!mainWindow.rightPanel.visible)
                        agentModeButton.checked = false
                }
            }
        }
    }

    // Someone records the call or meeting, or this device shares its screen.
    Rectangle {
        id: screenSharingOrRecordBanner

        readonly property var conferenceCore: mainWindow.conference && mainWindow.conference.core ? mainWindow.conference.core : null
        readonly property bool isScreenSharing: conferenceCore !== null && conferenceCore.isLocalScreenSharing === true
        readonly property bool callRecording: root.callCore !== null && root.callCore.recording === true
        readonly property color shownColor: isScreenSharing ? DefaultStyle.textPrimary : DefaultStyle.danger_500_main

        objectName: "screenSharingOrRecordBanner"
        anchors.centerIn: parent
        z: 1
        visible: root.callCore !== null && (conferenceCore ? (conferenceCore.isRecording || isScreenSharing)
                                                           : (callRecording || root.callCore.remoteRecording === true))
        width: bannerRow.implicitWidth + Utils.getSizeWithScreenRatio(28)
        height: bannerRow.implicitHeight + Utils.getSizeWithScreenRatio(12)
        color: DefaultStyle.surfaceCard
        border.width: Utils.getSizeWithScreenRatio(1)
        border.color: DefaultStyle.borderDefault
        radius: Utils.getSizeWithScreenRatio(10)

        RowLayout {
            id: bannerRow

            anchors.centerIn: parent
            spacing: Utils.getSizeWithScreenRatio(85)

            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(15)

                EffectImage {
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                    imageSource: screenSharingOrRecordBanner.isScreenSharing ? AppIcons.screencast : AppIcons.recordFill
                    colorizationColor: screenSharingOrRecordBanner.shownColor
                }
                Text {
                    objectName: "recordBannerText"
                    color: screenSharingOrRecordBanner.shownColor
                    font.pixelSize: Typography.b1.pixelSize
                    font.weight: Typography.b1.weight
                    textFormat: Text.PlainText
                    text: {
                        const banner = screenSharingOrRecordBanner
                        if (!root.callCore)
                            return ""
                        if (banner.isScreenSharing)
                            return Utils.textOr(qsTr("conference_user_is_sharing_screen"), "conference_user_is_sharing_screen",
                                                "You are sharing your screen")
                        if (banner.callRecording)
                            return banner.conferenceCore
                                ? Utils.textOr(qsTr("conference_user_is_recording"), "conference_user_is_recording", "You are recording the meeting")
                                : Utils.textOr(qsTr("call_user_is_recording"), "call_user_is_recording", "You are recording the call")
                        if (banner.conferenceCore)
                            return Utils.textOr(qsTr("conference_remote_is_recording"), "conference_remote_is_recording",
                                                "Someone is recording the meeting")
                        return Utils.textOr(qsTr("call_remote_recording"), "call_remote_recording", "%1 records the call")
                            .arg(UtilsCpp.maskPhone(root.callCore.remoteName, SettingsCpp.privacyMode))
                    }
                }
            }
            MediumButton {
                objectName: "stopRecordingButton"
                visible: screenSharingOrRecordBanner.callRecording || screenSharingOrRecordBanner.isScreenSharing
                style: ButtonStyle.mainLightBorder
                text: screenSharingOrRecordBanner.isScreenSharing
                      ? Utils.textOr(qsTr("call_stop_screen_sharing"), "call_stop_screen_sharing", "Stop")
                      : Utils.textOr(qsTr("call_stop_recording"), "call_stop_recording", "Stop recording")
                Accessible.name: screenSharingOrRecordBanner.isScreenSharing
                                 ? Utils.textOr(qsTr("stop_screen_sharing_accessible_name"), "stop_screen_sharing_accessible_name", "Stop screen sharing")
                                 : Utils.textOr(qsTr("stop_recording_accessible_name"), "stop_recording_accessible_name", "Stop recording")
                onPressed: {
                    if (screenSharingOrRecordBanner.isScreenSharing)
                        screenSharingOrRecordBanner.conferenceCore.lToggleScreenSharing()
                    else if (root.callCore)
                        root.callCore.lStopRecording()
                }
            }
        }
    }
}
