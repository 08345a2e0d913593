import QtQuick
import QtQuick.Layouts
import ConstantsCpp
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// Help: the version, the local log actions, "Send logs to support" and the way to Privacy in the
// left panel. The right panel, most of the window's width, shows the chosen page: the privacy page
// while it is open, else what the About dialog of the sign-in page tells (privacy policy,
// licence, copyright). Its text keeps a readable line length however wide the window is.
AbstractMainPage {
    id: root

    property bool privacyOpen: false
    property bool pictureFailed: false
    // The widest line of the right panel's text, in design pixels.
    readonly property real readableWidth: Utils.getSizeWithScreenRatio(720)

    signal goBack()

    objectName: "helpPage"
    showDefaultItem: false

    // Fills the page so that its share dialog opens in the page's centre.
    LogsSharing {
        id: logsSharing

        anchors.fill: parent
    }

    leftPanelContent: Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ColumnLayout {
            objectName: "helpList"
            anchors.fill: parent
            spacing: Utils.getSizeWithScreenRatio(5)

            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(8)
                Layout.leftMargin: Utils.getSizeWithScreenRatio(45)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(29)

                RoundButton {
                    objectName: "helpPageBackButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.leftArrow
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    focus: true
                    Accessible.name: Utils.textOr(qsTr("back_previous_menu_accessible_name"), "back_previous_menu_accessible_name",
                                                  "Back to previous menu")
                    onClicked: root.goBack()
                }
                Text {
                    text: Utils.textOr(qsTr("help_title"), "help_title", "Help")
                    font: Typography.h2
                    color: DefaultStyle.textPrimary ?? DefaultStyle.main2_700
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            Image {
                id: aboutPicture

                objectName: "aboutPicture"
                readonly property bool shown: source != "" && status === Image.Ready && !root.pictureFailed
                source: root.pictureFailed ? "" : SettingsCpp.themeAboutPictureUrl
                visible: shown
                fillMode: Image.PreserveAspectFit
                Layout.fillWidth: true
                Layout.preferredHeight: shown ? Utils.getSizeWithScreenRatio(100) : 0
                Layout.topMargin: shown ? Utils.getSizeWithScreenRatio(41) : 0
                Layout.leftMargin: Utils.getSizeWithScreenRatio(45)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(29)
                onStatusChanged: if (status === Image.Error) root.pictureFailed = true
            }
            Text {
                objectName: "helpAboutTitle"
                text: Utils.textOr(qsTr("help_about_title"), "help_about_title", "About %1").arg(applicationName)
                font: Typography.h4
                color: DefaultStyle.main2_600
                Layout.topMargin: Utils.getSizeWithScreenRatio(aboutPicture.shown ? 41 : 24)
                Layout.leftMargin: Utils.getSizeWithScreenRatio(45)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(29)
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(32)
                Layout.topMargin: Utils.getSizeWithScreenRatio(24)
                Layout.leftMargin: Utils.getSizeWithScreenRatio(45)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(29)
                Layout.fillWidth: true

                HelpIconLabelButton {
                    objectName: "helpVersionEntry"
                    iconSource: AppIcons.info
                    title: Utils.textOr(qsTr("help_about_version_title"), "help_about_version_title", "Version")
                    subTitle: AppCpp.shortApplicationVersion
                    actionable: false
                    Layout.fillWidth: true
                }
                HelpIconLabelButton {
                    objectName: "helpOpenLogsFolderEntry"
                    iconSource: AppIcons.debug
                    title: Utils.textOr(qsTranslate("GeneralSettingsLayout", "settings_debug_open_logs_folder_title"),
                                        "settings_debug_open_logs_folder_title", "Open logs folder")
                    Layout.fillWidth: true
                    onClicked: SettingsCpp.openLogsFolder()
                }
                HelpIconLabelButton {
                    objectName: "helpCopyLogsEntry"
                    iconSource: AppIcons.debug
                    title: Utils.textOr(qsTranslate("GeneralSettingsLayout", "settings_debug_copy_logs_title"),
                                        "settings_debug_copy_logs_title", "Copy logs to Desktop (zip)")
                    enabled: SettingsCpp.logsEnabled || SettingsCpp.fullLogsEnabled
                    actionable: enabled
                    opacity: enabled ? 1 : 0.5
                    Layout.fillWidth: true
                    onClicked: if (enabled) SettingsCpp.exportLogsToDesktop()
                }
                HelpIconLabelButton {
                    objectName: "helpSendLogsEntry"
                    iconSource: AppIcons.debug
                    title: Utils.textOr(qsTr("help_send_logs_title"), "help_send_logs_title", "Send logs to support")
                    subTitle: Utils.textOr(qsTr("help_send_logs_subtitle"), "help_send_logs_subtitle",
                                           "Share diagnostic logs with your support contact")
                    Layout.fillWidth: true
                    onClicked: logsSharing.sendLogs()
                }
                HelpIconLabelButton {
                    objectName: "helpPrivacyEntry"
                    iconSource: AppIcons.info
                    title: qsTr("Privacy")
                    arrowImageVisible: true
                    current: root.privacyOpen
                    Layout.fillWidth: true
                    onClicked: root.privacyOpen = true
                }
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
    // Over the right panel's empty stack; its title level with the left panel's.
    Item {
        objectName: "helpRightPanel"
        parent: root.rightPanel
        anchors.fill: parent
        anchors.leftMargin: Utils.getSizeWithScreenRatio(45)
        anchors.rightMargin: Utils.getSizeWithScreenRatio(45)
        z: 1

        Loader {
            objectName: "privacyLoader"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            width: Math.min(parent.width, root.readableWidth)
            active: root.privacyOpen
            sourceComponent: PrivacyPage {
                onGoBack: root.privacyOpen = false
            }
        }
        ColumnLayout {
            objectName: "helpAboutPane"
            anchors.top: parent.top
            anchors.left: parent.left
            width: Math.min(parent.width, root.readableWidth)
            visible: !root.privacyOpen
            spacing: Utils.getSizeWithScreenRatio(32)

            Text {
                // Level with the left panel's title, as the privacy page's.
                text: Utils.textOr(qsTr("help_about_title"), "help_about_title", "About %1").arg(applicationName)
                font: Typography.h2
                color: DefaultStyle.textPrimary ?? DefaultStyle.main2_700
                Layout.topMargin: Utils.getSizeWithScreenRatio(4)
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            HelpIconLabelButton {
                objectName: "helpPrivacyPolicyEntry"
                iconSource: AppIcons.detective
                title: Utils.textOr(qsTr("help_about_privacy_policy_title"), "help_about_privacy_policy_title", "Privacy Policy")
                subTitle: Utils.textOr(qsTr("help_about_privacy_policy_link"), "help_about_privacy_policy_link",
                                       "Visit our privacy policy")
                arrowImageVisible: true
                Layout.fillWidth: true
                onClicked: Qt.openUrlExternally(ConstantsCpp.PrivatePolicyUrl)
            }
            HelpIconLabelButton {
                objectName: "helpLicenceEntry"
                iconSource: AppIcons.checkSquareOffset
                title: Utils.textOr(qsTr("help_about_licence_title"), "help_about_licence_title", "Licence")
                subTitle: applicationLicence
                actionable: false
                Layout.fillWidth: true
            }
            HelpIconLabelButton {
                objectName: "helpCopyrightEntry"
                iconSource: AppIcons.copyright
                title: Utils.textOr(qsTr("help_about_copyright_title"), "help_about_copyright_title", "Copyright")
                subTitle: applicationVendor
                actionable: false
                Layout.fillWidth: true
            }
        }
    }
}
