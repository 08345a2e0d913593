import QtQuick
import QtQuick as Quick
import QtQuick.Layouts
import UpdateCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The self-updater's card in the settings: installed version, update channel, the updater's
// status, the last check and what is new, with "Check now" and, when an install is possible, an
// install button. The channel goes to the updater at once and is kept there: opening the card
// writes nothing, and the updater's own channel change is never written back.
ColumnLayout {
    id: root

    // The self-updater the card follows: the application's; a test hands a stand-in.
    property var updater: UpdateCpp
    readonly property var channels: ["stable", "beta"]
    readonly property int updateState: updater ? updater.state : UpdateCpp.Idle
    readonly property bool busy: updateState === UpdateCpp.Checking || updateState === UpdateCpp.Downloading
                                 || updateState === UpdateCpp.Installing

    objectName: "updateAboutCard"
    spacing: Utils.getSizeWithScreenRatio(12)

    Quick.Text {
        objectName: "updateCurrentVersion"
        Layout.fillWidth: true
        textFormat: Quick.Text.PlainText
        text: qsTr("Installed version: %1").arg(root.updater.currentVersion)
        color: DefaultStyle.main2_500_main
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p1.pixelSize
        wrapMode: Quick.Text.WrapAnywhere
    }
    Quick.Text {
        Layout.fillWidth: true
        text: qsTr("Update channel")
        color: DefaultStyle.main2_500_main
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p2.pixelSize
        Accessible.ignored: true
    }
    ComboBox {
        id: channelCombo

        property bool synchronizingSelection: false

        // Brings the combo into line with the updater without ever writing a channel.
        function syncSelection(): void {
            synchronizingSelection = true
            if (!model || model.length !== root.channels.length)
                model = [qsTr("Stable"), qsTr("Beta (testers)")]
            const index = root.channels.indexOf(root.updater.channel)
            if (index >= 0 && index !== currentIndex)
                currentIndex = index
            synchronizingSelection = false
        }

        objectName: "updateChannelCombo"
        Layout.fillWidth: true
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(49)
        accessibleLabel: qsTr("Update channel")
        Component.onCompleted: syncSelection()
        onCurrentIndexChanged: {
            if (synchronizingSelection || currentIndex < 0)
                return
            const channel = root.channels[currentIndex]
            if (channel !== undefined && channel !== root.updater.channel)
                root.updater.channel = channel
        }

        Connections {
            target: root.updater

            function onChannelChanged(): void {
                channelCombo.syncSelection()
            }
        }
    }
    Quick.Text {
        objectName: "updateStatusText"
        Layout.fillWidth: true
        visible: text !== ""
        textFormat: Quick.Text.PlainText
        text: root.updater.statusText
        color: root.updateState === UpdateCpp.Error ? DefaultStyle.danger_500_main : DefaultStyle.main2_500_main
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p2.pixelSize
        wrapMode: Quick.Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Quick.Text {
        objectName: "updateLastCheck"
        Layout.fillWidth: true
        visible: root.updater.lastCheck !== ""
        textFormat: Quick.Text.PlainText
        text: qsTr("Last checked: %1").arg(root.updater.lastCheck)
        color: DefaultStyle.main2_500_main
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p2.pixelSize
    }
    Quick.Text {
        objectName: "updateReleaseNotes"
        Layout.fillWidth: true
        visible: root.updater.availableVersion !== "" && root.updater.releaseNotes !== ""
        // The manifest's notes: markup shows as written.
        textFormat: Quick.Text.PlainText
        text: qsTr("What's new in %1: %2").arg(root.updater.availableVersion).arg(root.updater.releaseNotes)
        color: DefaultStyle.main2_500_main
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p2.pixelSize
        wrapMode: Quick.Text.WordWrap
    }
    RowLayout {
        spacing: Utils.getSizeWithScreenRatio(12)

        SmallButton {
            objectName: "updateCheckNow"
            enabled: root.updateState !== UpdateCpp.Disabled && !root.busy
            style: ButtonStyle.main
            text: qsTr("Check now")
            Accessible.name: qsTr("Check for updates now")
            onClicked: root.updater.checkNow()
        }
        SmallButton {
            objectName: "updateInstallNow"
            visible: root.updater.canInstall
            style: ButtonStyle.secondary
            text: root.updater.needsAdmin ? qsTr("Install (administrator)") : qsTr("Install now")
            Accessible.name: root.updater.needsAdmin ? qsTr("Install the update now with administrator approval")
                                                     : qsTr("Install the update now")
            onClicked: root.updater.restartNow()
        }
    }
}
