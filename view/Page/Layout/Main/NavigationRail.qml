import QtQml
import QtQuick
import QtQuick.Layouts
import RoleCpp
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The main layout's left column: the brand symbol, the tabs Calls, Contacts and Voicemail, the
// team section with the wallboard, and the Settings and Help buttons. The selected tab is the
// layout's tab page; -1 while a contextual page is open.
Rectangle {
    id: root

    required property var mainLayout
    readonly property alias tabbar: tabbar

    color: DefaultStyle.surfaceRail
    implicitWidth: Utils.getSizeWithScreenRatio(88)
    Layout.preferredWidth: Utils.getSizeWithScreenRatio(88)

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: DefaultStyle.hairline
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.rightMargin: 1
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(56)

            Image {
                anchors.centerIn: parent
                width: Utils.getSizeWithScreenRatio(28)
                height: Utils.getSizeWithScreenRatio(28)
                sourceSize.width: width
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
                source: AppIcons.brandSymbolLime
                Accessible.ignored: true
            }
        }
        VerticalTabBar {
            id: tabbar

            property int lastMissedCallCount: -1
            readonly property var defaultCore: defaultAccount ? defaultAccount.core : null

            objectName: "mainTabBar"
            // The rail itself is the bar's colour.
            paintsFill: false
            defaultAccount: root.mainLayout.accountProxy.defaultAccount ?? null
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: [{
                    "icon": AppIcons.phone,
                    "selectedIcon": AppIcons.phoneSelected,
                    "label": Utils.textOr(qsTr("bottom_navigation_calls_label"), "bottom_navigation_calls_label", "Calls")
                }, {
                    "icon": AppIcons.adressBook,
                    "selectedIcon": AppIcons.adressBookSelected,
                    "label": Utils.textOr(qsTr("bottom_navigation_contacts_label"), "bottom_navigation_contacts_label",
                                          "Contacts")
                }, {
                    "icon": "",
                    "selectedIcon": "",
                    "label": "",
                    "visible": false
                }, {
                    "icon": AppIcons.voicemail,
                    "selectedIcon": AppIcons.voicemail,
                    "label": "Voicemail",
                    "badgeKind": "voicemail",
                    "badgeSource": AppCpp.voicemailInbox ?? null
                }]

            // No tab is highlighted while a contextual page is open; closing it leaves the
            // index to the closing code.
            Binding on currentIndex {
                when: root.mainLayout.contextualMenuOpenedComponent !== undefined
                value: -1
                restoreMode: Binding.RestoreNone
            }
            onCountChanged: {
                if (currentIndex >= count)
                    currentIndex = 0
            }
            onCurrentIndexChanged: {
                if (currentIndex < 0 || currentIndex >= count)
                    return
                const tab = itemAt(currentIndex)
                if (tab && !tab.visible)
                    return
                if (currentIndex === 0 && defaultCore)
                    defaultCore.lResetMissedCalls()
                if (root.mainLayout.contextualMenuOpenedComponent) {
                    root.mainLayout.contextualReturnTabIndex = currentIndex
                    root.mainLayout.closeContextualMenuComponent()
                }
            }
            Component.onCompleted: {
                initButtons()
                currentIndex = 0
                updateVisibleCount()
            }
            Keys.onRightPressed: {
                const page = root.mainLayout.mainStackView.currentItem
                if (page)
                    page.forceActiveFocus(Qt.TabFocusReason)
            }

            Connections {
                target: AppCpp.voicemailInbox ?? null
                ignoreUnknownSignals: true

                function onOpenRequested(): void {
                    tabbar.currentIndex = 3
                }
            }
            // A count above the one last seen is a new missed call: the caller may be leaving
            // a voicemail, so the inbox looks again soon. The first count seen is a baseline.
            Connections {
                target: tabbar.defaultCore
                ignoreUnknownSignals: true

                function onUnreadCallNotificationsChanged(): void {
                    const count = tabbar.defaultCore.unreadCallNotifications
                    const inbox = AppCpp.voicemailInbox ?? null
                    if (tabbar.lastMissedCallCount >= 0 && count > tabbar.lastMissedCallCount && inbox)
                        inbox.onMissedCall()
                    tabbar.lastMissedCallCount = count
                }
            }
        }
        ColumnLayout {
            objectName: "roleSupervisionSection"
            visible: RoleCpp.wallboardVisible
            spacing: Utils.getSizeWithScreenRatio(6)
            Layout.fillWidth: true
            Layout.leftMargin: Utils.getSizeWithScreenRatio(8)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(8)
            Layout.bottomMargin: Utils.getSizeWithScreenRatio(8)

            Rectangle {
                color: DefaultStyle.hairline
                implicitHeight: 1
                Layout.fillWidth: true
            }
            Text {
                text: "TEAM"
                color: DefaultStyle.accent
                font.family: DefaultStyle.defaultFont
                font.pixelSize: Typography.eyebrow.pixelSize
                font.weight: Typography.eyebrow.weight
                font.letterSpacing: 1.0
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Button {
                objectName: "railWallboardButton"
                style: ButtonStyle.tertiary
                text: "Live"
                textSize: Utils.getSizeWithScreenRatio(11)
                icon.source: AppIcons.usersThree
                icon.width: Utils.getSizeWithScreenRatio(18)
                icon.height: Utils.getSizeWithScreenRatio(18)
                Layout.fillWidth: true
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(44)
                Accessible.name: "Supervisor wallboard"
                onClicked: root.mainLayout.openWallboardPage()
            }
        }
        Rectangle {
            color: DefaultStyle.hairline
            implicitHeight: 1
            Layout.fillWidth: true
        }
        ColumnLayout {
            spacing: Utils.getSizeWithScreenRatio(4)
            Layout.fillWidth: true
            Layout.leftMargin: Utils.getSizeWithScreenRatio(8)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(8)
            Layout.topMargin: Utils.getSizeWithScreenRatio(4)
            Layout.bottomMargin: Utils.getSizeWithScreenRatio(12)

            Button {
                objectName: "railSettingsButton"
                visible: !SettingsCpp.hideSettings
                style: ButtonStyle.noBackground
                icon.source: AppIcons.settings
                icon.width: Utils.getSizeWithScreenRatio(20)
                icon.height: Utils.getSizeWithScreenRatio(20)
                Layout.fillWidth: true
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(36)
                Accessible.name: Utils.textOr(qsTr("settings_title"), "settings_title", "Settings")
                onClicked: root.mainLayout.openSettingsPage()
            }
            Button {
                objectName: "railHelpButton"
                style: ButtonStyle.noBackground
                icon.source: AppIcons.question
                icon.width: Utils.getSizeWithScreenRatio(20)
                icon.height: Utils.getSizeWithScreenRatio(20)
                Layout.fillWidth: true
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(36)
                Accessible.name: Utils.textOr(qsTr("help_title"), "help_title", "Help")
                onClicked: root.mainLayout.openHelpPage()
            }
        }
    }
}
