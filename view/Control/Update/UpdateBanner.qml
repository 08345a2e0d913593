import QtQuick
import QtQuick as Quick
import QtQuick.Layouts
import UpdateCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The banner above the main content that announces a pending self-update and offers what fits
// the updater's state: install now, tonight or later; a running restart countdown to stop; the
// end of the current call to wait for; a package link; a retry; or the notice that this version
// places no new calls. A critical update turns it light orange. One row of one height in every
// state, whatever its text: its host keeps that room from the first frame of a run whose updater
// can show it (mayShow), so it comes, goes and counts down without moving a control below it.
Rectangle {
    id: root

    // The self-updater the banner follows: the application's; a test hands a stand-in.
    property var updater: UpdateCpp

    readonly property int updateState: root.updater.state
    readonly property bool ready: updateState === UpdateCpp.ReadyToInstall
    readonly property bool waiting: updateState === UpdateCpp.WaitingForCall
    // Waiting for the call's end, the install then starts by itself (the user asked, or it is
    // critical); otherwise the call's end only offers it, and the text promises nothing.
    readonly property bool installsAfterCall: waiting && root.updater.installsAfterCall === true
    readonly property bool notifyOnly: updateState === UpdateCpp.NotifyOnly
    readonly property bool failed: updateState === UpdateCpp.Error && root.updater.canInstall
    readonly property bool critical: root.updater.critical
    readonly property bool tonightScheduled: root.updater.tonightScheduled
    readonly property bool countdownActive: root.updater.countdown >= 0
    readonly property bool threeButton: ready && !critical && !tonightScheduled && !countdownActive && !root.updater.needsAdmin
    // Whether this run can show the banner at all: an updater turned off for the run stays off,
    // and only a block already known at start shows then.
    readonly property bool mayShow: updateState !== UpdateCpp.Disabled || root.updater.newCallsBlocked
    readonly property string message: {
        const version = root.updater.availableVersion
        const seconds = root.updater.countdown
        if (root.updater.newCallsBlocked)
            return qsTr("This version is no longer supported, update to continue")
        if (ready && critical && countdownActive)
            return qsTr("Critical update %1 is ready. Restarting in %2 s.").arg(version).arg(seconds)
        if (ready && critical)
            return qsTr("Critical update %1 is ready to install.").arg(version)
        if (installsAfterCall && critical)
            return qsTr("Critical update %1 will install after your call.").arg(version)
        if (waiting && critical)
            return qsTr("Critical update %1 is ready. You can install it after your call.").arg(version)
        if (ready && countdownActive)
            return qsTr("RururarEzov %1 is ready. Restarting to update in %2 s.").arg(version).arg(seconds)
        if (ready && tonightScheduled)
            return qsTr("RururarEzov %1 will install tonight after 22:00.").arg(version)
        if (ready && root.updater.needsAdmin)
            return qsTr("RururarEzov %1 is ready. Installing it needs administrator approval.").arg(version)
        if (threeButton)
            return qsTr("RururarEzov %1 is ready to install.").arg(version)
        if (installsAfterCall)
            return qsTr("RururarEzov %1 will install after your call.").arg(version)
        if (waiting)
            return qsTr("RururarEzov %1 is ready. You can install it after your call.").arg(version)
        if (notifyOnly)
            return qsTr("RururarEzov %1 is available.").arg(version)
        if (failed)
            return root.updater.statusText
        return ""
    }
    readonly property string notes: root.updater.releaseNotes
    readonly property bool hasNotes: notes !== ""

    readonly property bool notesShown: hasNotes && (ready || waiting || notifyOnly)

    objectName: "updateBanner"
    visible: root.updater.newCallsBlocked || ready || waiting || notifyOnly || failed
    // The same in every state, shown or not: the small buttons' row with its margins.
    implicitHeight: Utils.getSizeWithScreenRatio(44)
    color: critical ? "#fff3e0" : DefaultStyle.main1_100
    radius: Utils.getSizeWithScreenRatio(8)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    Accessible.description: notesShown ? notes : ""

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
        spacing: Utils.getSizeWithScreenRatio(12)

        // Message and notes on the row's one line, each elided; the whole of both on hover.
        Item {
            id: texts

            Layout.fillWidth: true
            Layout.fillHeight: true

            HoverHandler {
                id: textsHover
            }
            ToolTip {
                visible: textsHover.hovered && (messageText.truncated || notesText.truncated)
                text: root.notesShown ? root.message + "\n" + root.notes : root.message
            }
            RowLayout {
                anchors.fill: parent
                spacing: Utils.getSizeWithScreenRatio(12)

                Quick.Text {
                    id: messageText

                    objectName: "updateBannerText"
                    // Its own width while the row has it; the notes get what is left.
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: Math.min(implicitWidth, texts.width)
                    Layout.maximumWidth: implicitWidth
                    Layout.alignment: Qt.AlignVCenter
                    textFormat: Quick.Text.PlainText
                    text: root.message
                    maximumLineCount: 1
                    elide: Quick.Text.ElideRight
                    color: root.critical ? "#e65100" : DefaultStyle.main2_700
                    font.family: DefaultStyle.defaultFont
                    font.pixelSize: Typography.p2.pixelSize
                    font.weight: Typography.p2.weight
                    Accessible.ignored: true
                }
                Quick.Text {
                    id: notesText

                    objectName: "updateBannerNotes"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    visible: root.notesShown
                    // The manifest's notes: markup shows as written, line breaks as spaces.
                    textFormat: Quick.Text.PlainText
                    text: root.notes.replace(/\s*\n\s*/g, " ")
                    maximumLineCount: 1
                    elide: Quick.Text.ElideRight
                    color: DefaultStyle.main2_500_main
                    font.family: DefaultStyle.defaultFont
                    font.pixelSize: Typography.p2.pixelSize
                    font.weight: Typography.p2.weight
                    Accessible.ignored: true
                }
                Item {
                    Layout.fillWidth: !notesText.visible
                }
            }
        }
        RowLayout {
            objectName: "updateBannerButtons"
            spacing: Utils.getSizeWithScreenRatio(8)

            SmallButton {
                id: restartNow

                objectName: "updateRestartNow"
                visible: (root.ready || root.failed) && !root.threeButton
                style: ButtonStyle.main
                text: root.failed ? qsTr("Retry") : root.updater.needsAdmin ? qsTr("Install (administrator)") : qsTr("Restart now")
                Accessible.name: root.failed ? qsTr("Retry the update")
                                             : root.updater.needsAdmin ? qsTr("Install the update with administrator approval; RururarEzov will restart")
                                                                    : qsTr("Restart now to install the update")
                onClicked: root.updater.restartNow()
            }
            SmallButton {
                id: notNow

                objectName: "updateNotNow"
                visible: root.ready && root.countdownActive
                style: ButtonStyle.secondary
                text: qsTr("Not now")
                Accessible.name: qsTr("Postpone the update")
                onClicked: root.updater.postpone()
            }
            SmallButton {
                id: installNow

                objectName: "updateInstallNow"
                visible: root.threeButton
                style: ButtonStyle.main
                text: qsTr("Install now")
                Accessible.name: qsTr("Install the update now; RururarEzov will restart")
                onClicked: root.updater.installNow()
            }
            SmallButton {
                objectName: "updateTonight"
                visible: root.threeButton
                style: ButtonStyle.main
                text: qsTr("Tonight")
                Accessible.name: qsTr("Install the update tonight after 22:00")
                onClicked: root.updater.scheduleTonight()
            }
            SmallButton {
                objectName: "updateLater"
                visible: root.threeButton
                style: ButtonStyle.secondary
                text: qsTr("Later")
                Accessible.name: qsTr("Postpone the update until the next check")
                onClicked: root.updater.postpone()
            }
            SmallButton {
                id: download

                objectName: "updateDownload"
                visible: root.notifyOnly && root.updater.downloadUrl !== ""
                style: ButtonStyle.main
                text: qsTr("Download")
                Accessible.name: qsTr("Download RururarEzov %1").arg(root.updater.availableVersion)
                onClicked: Qt.openUrlExternally(root.updater.downloadUrl)
            }
        }
    }
}
