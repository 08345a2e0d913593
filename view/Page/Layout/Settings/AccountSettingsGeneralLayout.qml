import QtQuick
import QtQuick as Quick
import QtQuick.Layouts
import EdgeStatusCpp
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The details of one signed-in line: what the platform and the SIP account say about it, the
// display name, the line's first number to copy, the edge server, and sign-out. No Save: the
// name applies when edited, everything else is read-only or acts at once.
AbstractSettingsLayout {
    id: root

    property alias account: root.model
    readonly property var targetAccount: account ? account : AppCpp.currentAccount
    readonly property var targetCore: targetAccount ? targetAccount.core : null
    readonly property var lineDetails: AppCpp.lineDetails
    readonly property bool hasLineData: lineDetails !== null && lineDetails !== undefined && lineDetails.hasData === true
    readonly property string dash: "\u2014"
    property bool signOutInFlight: false
    property int signOutLatchTimeoutMs: 5000
    property var removalRequestedCore: null
    property var lastTargetCore: null
    readonly property string primaryNumber: hasLineData ? lineDetails.primaryNumberText : ""
    readonly property string loginName: formattedIdentityUser(targetCore ? targetCore.identityAddress : "")

    function lineValue(text: string): string {
        return hasLineData ? text : dash
    }
    function masked(text: string): string {
        return text === dash ? text : UtilsCpp.maskPhone(text, SettingsCpp.privacyMode)
    }
    function plainUser(text: string): bool {
        const lower = text.toLowerCase()
        return text !== "" && text.indexOf("@") < 0 && lower.indexOf("sip:") < 0 && lower.indexOf("sips:") < 0
    }
    function formattedIdentityUser(address: string): string {
        if (!address)
            return ""
        const user = UtilsCpp.getUsername(address)
        if (plainUser(user))
            return user
        const party = UtilsCpp.formatRemoteParty(address)
        if (party && party.dialNumber && plainUser(party.primaryText ?? ""))
            return party.primaryText
        return ""
    }
    function displayNameValue(): string {
        if (hasLineData)
            return lineDetails.displayNameText
        if (targetCore && targetCore.displayName)
            return targetCore.displayName
        return dash
    }
    function copyNumber(): void {
        if (UtilsCpp.copyToClipboard(primaryNumber))
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("copied"), "copied", "Copied"),
                                          Utils.textOr(qsTr("account_settings_number_copied_message"),
                                                       "account_settings_number_copied_message",
                                                       "The number has been copied to the clipboard"), true)
        else
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("error"), "error", "Error"),
                                          Utils.textOr(qsTr("account_settings_number_copied_error_message"),
                                                       "account_settings_number_copied_error_message", "Error copying number"),
                                          false)
    }
    function signOut(): void {
        if (signOutInFlight)
            return
        signOutInFlight = true
        const core = targetCore
        if (core && core !== removalRequestedCore) {
            removalRequestedCore = core
            core.removeAccount()
        }
        AppCpp.signOut()
    }
    // Writes a finished edit of the name into the account; a refused name keeps its message.
    function applyDisplayName(text: string): void {
        const problem = UtilsCpp.displayNameProblem(text)
        nameProblem = problem
        const name = text.trim()
        if (problem !== "" || name === "" || !targetCore)
            return
        targetCore.displayName = name
    }
    property string nameProblem: ""

    width: parent ? parent.width : 0
    objectName: "accountSettingsGeneralLayout"
    saveButtonVisible: false
    contentModel: [
        {
            "title": Utils.textOr(qsTr("manage_account_details_title"), "manage_account_details_title", "Details"),
            "subTitle": Utils.textOr(qsTr("manage_account_details_subtitle"), "manage_account_details_subtitle",
                                     "Edit your account information."),
            "contentComponent": cardComponent
        }
    ]

    onSignOutInFlightChanged: signOutInFlight ? latchTimer.restart() : latchTimer.stop()
    onTargetCoreChanged: {
        if (lastTargetCore !== null && targetCore !== lastTargetCore) {
            signOutInFlight = false
            if (targetCore !== removalRequestedCore)
                removalRequestedCore = null
        }
        lastTargetCore = targetCore
    }
    Component.onCompleted: {
        lastTargetCore = targetCore
        if (lineDetails && typeof lineDetails.refresh === "function")
            lineDetails.refresh()
    }

    component Rule: Rectangle {
        color: DefaultStyle.borderSubtle
        implicitHeight: 1
        Layout.fillWidth: true
    }
    component Label: Text {
        font: Typography.p2l
        color: DefaultStyle.textSecondary
        Accessible.name: text
    }
    component MonoValue: Text {
        color: DefaultStyle.textIvory
        font.family: DefaultStyle.monoFont
        font.pixelSize: Typography.h4.pixelSize
        font.weight: Typography.h4.weight
        wrapMode: Quick.Text.WordWrap
        Layout.fillWidth: true
        Accessible.name: text
    }

    Timer {
        id: latchTimer

        interval: root.signOutLatchTimeoutMs
        repeat: false
        onTriggered: root.signOutInFlight = false
    }
    Connections {
        target: root.targetCore
        ignoreUnknownSignals: true

        function onRemoved(): void {
            root.signOutInFlight = false
        }
        function onRegistrationStateChanged(): void {
            if (root.targetCore && root.targetCore.registrationState === TavrelEnums.RegistrationState.Failed) {
                root.signOutInFlight = false
                root.removalRequestedCore = null
            }
        }
    }

    Component {
        id: cardComponent

        RoundedPane {
            objectName: "accountDetailsCard"
            backgroundColor: DefaultStyle.surfaceCard
            borderColor: DefaultStyle.borderDefault
            leftPadding: Utils.getSizeWithScreenRatio(24)
            rightPadding: Utils.getSizeWithScreenRatio(24)
            topPadding: Utils.getSizeWithScreenRatio(24)
            bottomPadding: Utils.getSizeWithScreenRatio(24)

            contentItem: ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(20)

                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(8)
                    Layout.fillWidth: true

                    RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(12)
                        Layout.fillWidth: true

                        Label {
                            text: Utils.textOr(qsTr("sip_address_display_name"), "sip_address_display_name", "Display name")
                        }
                        Text {
                            objectName: "accountDisplayNameValue"
                            text: root.masked(root.displayNameValue())
                            font: Typography.p2l
                            color: DefaultStyle.textIvory
                            wrapMode: Quick.Text.NoWrap
                            Layout.fillWidth: true
                            Accessible.name: text
                        }
                    }
                    Text {
                        text: Utils.textOr(qsTr("sip_address_display_name_explaination"), "sip_address_display_name_explaination",
                                           "The name displayed to your contacts during exchanges.")
                        font: Typography.p1s
                        color: DefaultStyle.textSecondary
                        wrapMode: Quick.Text.WordWrap
                        Layout.fillWidth: true
                    }
                    TextField {
                        objectName: "accountDisplayNameField"
                        privacySensitive: true
                        privacyMode: SettingsCpp.privacyMode
                        accessibleName: Utils.textOr(qsTr("sip_address_display_name"), "sip_address_display_name", "Display name")
                        toValidate: true
                        isError: root.nameProblem !== ""
                        initialText: root.targetCore && root.targetCore.displayName ? root.targetCore.displayName
                                     : root.hasLineData && root.lineDetails.displayNameText !== root.dash
                                       ? root.lineDetails.displayNameText : ""
                        Layout.fillWidth: true
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(49)
                        onEditingFinished: root.applyDisplayName(text)
                    }
                    Text {
                        objectName: "accountDisplayNameError"
                        visible: root.nameProblem !== ""
                        text: root.nameProblem
                        font: Typography.p1s
                        color: DefaultStyle.danger_500_main
                        wrapMode: Quick.Text.WordWrap
                        Layout.fillWidth: true
                    }
                }
                Rule {}
                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(4)
                    Layout.fillWidth: true

                    Label {
                        objectName: "accountExtensionLabel"
                        text: qsTr("Extension")
                    }
                    MonoValue {
                        objectName: "accountExtensionValue"
                        text: root.lineValue(root.hasLineData ? root.lineDetails.extensionText : "")
                    }
                }
                Rule {}
                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(12)
                    Layout.fillWidth: true

                    ColumnLayout {
                        spacing: Utils.getSizeWithScreenRatio(4)
                        Layout.fillWidth: true

                        Label {
                            objectName: "accountYourNumbersLabel"
                            text: qsTr("Your numbers")
                        }
                        MonoValue {
                            objectName: "accountIdentityValue"
                            text: root.masked(root.lineValue(root.hasLineData ? root.lineDetails.yourNumbersText : ""))
                        }
                    }
                    IconLabelButton {
                        objectName: "accountCopyNumberButton"
                        style: ButtonStyle.noBackgroundLight
                        icon.source: AppIcons.copy
                        icon.width: Utils.getSizeWithScreenRatio(24)
                        icon.height: Utils.getSizeWithScreenRatio(24)
                        enabled: root.primaryNumber !== ""
                        Layout.alignment: Qt.AlignVCenter
                        Accessible.name: Utils.textOr(qsTr("account_settings_copy_number_accessible_name"),
                                                      "account_settings_copy_number_accessible_name", "Copy number")
                        onClicked: root.copyNumber()
                    }
                }
                ColumnLayout {
                    objectName: "accountServerBlock"
                    visible: root.targetAccount !== null && root.targetAccount !== undefined
                    spacing: Utils.getSizeWithScreenRatio(8)
                    Layout.fillWidth: true

                    ServerPicker {
                        objectName: "settingsServerPicker"
                        backend: EdgeStatusCpp
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "accountEdgeName"
                        text: EdgeStatusCpp.currentEdgeName !== "" ? qsTr("Connected: %1").arg(EdgeStatusCpp.currentEdgeName)
                                                                   : qsTr("Server unavailable")
                        color: DefaultStyle.textIvory
                        font: Typography.p2l
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "accountEdgeRtt"
                        text: EdgeStatusCpp.currentLatencyMs >= 0 ? qsTr("ping: %1 ms").arg(EdgeStatusCpp.currentLatencyMs)
                                                                  : qsTr("ping: measuring / unavailable")
                        color: DefaultStyle.textSecondary
                        font: Typography.p1s
                    }
                    Text {
                        objectName: "accountEdgeEncrypted"
                        visible: EdgeStatusCpp.encrypted
                        text: qsTr("Encrypted connection")
                        color: DefaultStyle.textSecondary
                        font: Typography.p1s
                    }
                }
                Rule {}
                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(4)
                    Layout.fillWidth: true

                    Label {
                        objectName: "accountCallerIdLabel"
                        text: qsTr("Caller ID")
                    }
                    MonoValue {
                        objectName: "accountCallerIdValue"
                        text: root.masked(root.lineValue(root.hasLineData ? root.lineDetails.callerIdText : ""))
                    }
                }
                Rule {}
                RowLayout {
                    objectName: "accountLoginRow"
                    visible: root.loginName !== ""
                    spacing: Utils.getSizeWithScreenRatio(8)
                    Layout.fillWidth: true

                    Text {
                        objectName: "accountLoginLabel"
                        text: qsTr("Login")
                        font: Typography.p1s
                        color: DefaultStyle.textSecondary
                    }
                    Text {
                        objectName: "accountLoginValue"
                        text: root.masked(root.loginName)
                        color: DefaultStyle.textSecondary
                        font.family: DefaultStyle.monoFont
                        font.pixelSize: Typography.p1s.pixelSize
                        font.weight: Typography.p1s.weight
                        Accessible.name: text
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    Layout.fillWidth: true

                    MediumButton {
                        objectName: "accountSignOutButton"
                        text: qsTr("Sign out")
                        icon.source: AppIcons.signOut
                        style: ButtonStyle.secondary
                        enabled: !root.signOutInFlight
                        // Sized from its text: the preset's own width stays at the icon alone
                        // while the label's room is taken from the width it does not have yet.
                        Layout.preferredWidth: signOutMetrics.advanceWidth + icon.width + spacing + leftPadding
                                               + rightPadding + Utils.getSizeWithScreenRatio(4)
                        Accessible.name: text

                        TextMetrics {
                            id: signOutMetrics

                            text: qsTr("Sign out")
                            font.family: DefaultStyle.defaultFont
                            font.pixelSize: Typography.b2.pixelSize
                            font.weight: Typography.b2.weight
                        }
                        onClicked: root.signOut()
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
