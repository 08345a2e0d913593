import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import AnnouncerCpp
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The code comparison of a call with ZRTP encryption: the user's own code to read out, the
// other party's candidate codes to pick from, "No match" and Skip. The dialog verifies nothing:
// it sends the choice to the call, and the call window closes it or sets securityError on the
// verdict, which turns it into a security alert whose only action is to hang up.
Dialog {
    id: root

    property var call
    property bool isTokenVerified: call && call.core ? call.core.tokenVerified === true : false
    property bool isCaseMismatch: call && call.core ? call.core.isMismatch === true : false
    property bool securityError: false
    property string localToken: call && call.core && call.core.localToken ? call.core.localToken : ""
    property bool localTokenIntroduced: false

    readonly property string titleLabel: Utils.textOr(qsTr("call_dialog_zrtp_validate_trust_title"), "call_dialog_zrtp_validate_trust_title", "Security check")
    readonly property string explanation: !isTokenVerified && isCaseMismatch
        ? Utils.textOr(qsTr("call_dialog_zrtp_validate_trust_warning_message"), "call_dialog_zrtp_validate_trust_warning_message",
                       "To ensure encryption, we need to re-authenticate your contact's device. Exchange your codes:")
        : Utils.textOr(qsTr("call_dialog_zrtp_validate_trust_message"), "call_dialog_zrtp_validate_trust_message",
                       "To ensure encryption, we need to authenticate your contact's device. Please exchange your codes:")
    readonly property string localCodeLabel: Utils.textOr(qsTr("call_dialog_zrtp_validate_trust_local_code_label"),
                                                          "call_dialog_zrtp_validate_trust_local_code_label", "Your code :")
    readonly property string alertText: Utils.textOr(qsTr("call_dialog_zrtp_validate_trust_letters_do_not_match_text"),
                                                     "call_dialog_zrtp_validate_trust_letters_do_not_match_text", "The provided code does not match.")
    readonly property string alertMessage: Utils.textOr(qsTr("call_dialog_zrtp_security_alert_message"), "call_dialog_zrtp_security_alert_message",
                                                        "The confidentiality of your call may be compromised!")
    readonly property color bandColor: securityError ? DefaultStyle.danger_500_main
                                                     : isCaseMismatch ? DefaultStyle.warning_600 : DefaultStyle.info_500_main
    readonly property var remoteTokens: call && call.core && call.core.remoteTokens ? call.core.remoteTokens : []

    function spelled(code: string): string {
        return code.split("").join(" ")
    }
    function isInside(item: var): bool {
        return !!item && (Utils.isDescendant(item, root.contentItem) || Utils.isDescendant(item, root.background))
    }
    function focusReason(): int {
        return FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason : Qt.OtherFocusReason
    }
    function focusLocalToken(): void {
        if (!opened || securityError || localToken === "")
            return
        const focused = localTokenText.Window.activeFocusItem
        if (focused === localTokenText) {
            AnnouncerCpp.announce(localTokenText, localTokenText.Accessible.name, AnnouncerCpp.Polite)
            return
        }
        if (focused && isInside(focused) && focused.visible && focused.activeFocusOnTab)
            return
        localTokenText.forceActiveFocus(focusReason())
    }
    function keepFocusInside(): void {
        if (!opened)
            return
        if (isInside(localTokenText.Window.activeFocusItem))
            return
        if (securityError)
            securityErrorText.forceActiveFocus(focusReason())
        else if (localToken !== "")
            localTokenText.forceActiveFocus(focusReason())
    }
    function focusAlert(): void {
        securityErrorText.forceActiveFocus(focusReason())
    }
    function checkToken(code: string): void {
        console.debug("CHECK TOKEN " + code)
        if (call && call.core)
            call.core.lCheckAuthenticationTokenSelected(code)
    }

    width: Utils.getSizeWithScreenRatio(436)
    leftPadding: 0
    rightPadding: 0
    topPadding: Utils.getSizeWithScreenRatio(85 + 24)
    bottomPadding: Utils.getSizeWithScreenRatio(24)
    modal: true
    closePolicy: Control.Popup.NoAutoClose

    onOpened: {
        localTokenIntroduced = false
        Qt.callLater(focusLocalToken)
    }
    onLocalTokenChanged: Qt.callLater(focusLocalToken)
    onSecurityErrorChanged: {
        if (securityError)
            Qt.callLater(focusAlert)
    }
    onCallChanged: {
        if (!call)
            close()
    }

    Connections {
        target: localTokenText.Window.window
        enabled: root.opened
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            Qt.callLater(root.keepFocusInside)
        }
    }

    background: Item {
        objectName: "zrtpBackground"
        Rectangle {
            id: backgroundItem
            objectName: "backgroundItem"
            anchors.fill: parent
            radius: root.radius
            color: root.bandColor
            ColumnLayout {
                anchors.top: parent.top
                anchors.topMargin: Utils.getSizeWithScreenRatio(18)
                anchors.horizontalCenter: parent.horizontalCenter
                Item {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: trustShield.width
                    implicitHeight: trustShield.height
                    Image {
                        id: trustShield
                        objectName: "trustShield"
                        anchors.centerIn: parent
                        width: Utils.getSizeWithScreenRatio(24)
                        height: Utils.getSizeWithScreenRatio(24)
                        sourceSize.width: Utils.getSizeWithScreenRatio(24)
                        sourceSize.height: Utils.getSizeWithScreenRatio(24)
                        source: AppIcons.trustedWhite
                    }
                    EffectImage {
                        objectName: "warningShield"
                        visible: root.securityError
                        anchors.left: trustShield.right
                        anchors.leftMargin: Utils.getSizeWithScreenRatio(14)
                        anchors.verticalCenter: trustShield.verticalCenter
                        width: Utils.getSizeWithScreenRatio(24)
                        height: Utils.getSizeWithScreenRatio(24)
                        imageSource: AppIcons.shieldWarning
                        colorizationColor: DefaultStyle.main2_700
                    }
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.titleLabel
                    color: DefaultStyle.main2_900
                    font.pixelSize: Typography.p2l.pixelSize
                    font.weight: Typography.p2l.weight
                    horizontalAlignment: Quick.Text.AlignHCenter
                }
            }
        }
        DropShadow {
            anchors.fill: backgroundItem
            source: backgroundItem
            color: DefaultStyle.grey_900
            radius: 4
            samples: 9
            opacity: 0.1
        }
        Rectangle {
            objectName: "body"
            z: 1
            width: parent.width
            y: Math.round(Utils.getSizeWithScreenRatio(85))
            height: Math.round(parent.height - y)
            color: DefaultStyle.grey_0
            radius: root.radius
        }
        SmallButton {
            objectName: "skipButton"
            // Drawn over the band but held by the content item: a popup's background lies
            // beneath the popup item, which takes every press made on it.
            parent: root.contentItem
            z: 1
            visible: !root.securityError
            x: root.width - width - Utils.getSizeWithScreenRatio(17) - root.leftPadding
            y: Utils.getSizeWithScreenRatio(10) - root.topPadding
            style: ButtonStyle.noBackground
            text: Utils.textOr(qsTr("call_zrtp_sas_validation_skip"), "call_zrtp_sas_validation_skip", "Skip")
            underline: true
            textColor: DefaultStyle.main2_900
            hoveredTextColor: DefaultStyle.grey_100
            pressedTextColor: DefaultStyle.grey_200
            onClicked: {
                if (root.call && root.call.core)
                    root.call.core.lSkipZrtpAuthentication()
                root.close()
            }
        }
    }

    content: [
        ColumnLayout {
            objectName: "verificationView"
            visible: !root.securityError
            spacing: Utils.getSizeWithScreenRatio(20)
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(10)
                Layout.alignment: Qt.AlignHCenter
                Text {
                    id: explanationText
                    objectName: "explanationText"
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(343)
                    Layout.alignment: Qt.AlignHCenter
                    horizontalAlignment: Quick.Text.AlignHCenter
                    wrapMode: Quick.Text.WordWrap
                    font.pixelSize: Utils.getSizeWithScreenRatio(14)
                    text: root.explanation
                }
                ColumnLayout {
                    spacing: 0
                    Layout.alignment: Qt.AlignHCenter
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        horizontalAlignment: Quick.Text.AlignHCenter
                        font.pixelSize: Utils.getSizeWithScreenRatio(14)
                        text: root.localCodeLabel
                    }
                    Text {
                        id: localTokenText
                        objectName: "localTokenText"
                        // Read from the start: the attached object sees focus events only once it exists.
                        readonly property bool keyboardFocus: FocusHelper.keyboardFocus
                        Layout.alignment: Qt.AlignHCenter
                        horizontalAlignment: Quick.Text.AlignHCenter
                        text: root.localToken
                        font.pixelSize: Typography.b1.pixelSize
                        font.weight: Typography.b1.weight
                        activeFocusOnTab: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: (root.localTokenIntroduced ? "" : root.titleLabel + ". " + root.explanation + " ")
                                         + root.localCodeLabel + " " + root.spelled(root.localToken)
                        onActiveFocusChanged: {
                            if (!activeFocus && root.localToken !== "")
                                root.localTokenIntroduced = true
                        }
                        Rectangle {
                            objectName: "localTokenFocusRing"
                            anchors.fill: parent
                            anchors.margins: -4
                            color: "transparent"
                            border.color: DefaultStyle.main2_900
                            border.width: 2
                            radius: 4
                            visible: localTokenText.keyboardFocus
                        }
                    }
                }
            }
            Rectangle {
                objectName: "remoteCodeBox"
                color: "transparent"
                border.color: DefaultStyle.main2_200
                border.width: 1
                radius: 15
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(292)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(233)
                Layout.alignment: Qt.AlignHCenter
                ColumnLayout {
                    anchors.fill: parent
                    anchors.topMargin: Utils.getSizeWithScreenRatio(10)
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        horizontalAlignment: Quick.Text.AlignHCenter
                        font.pixelSize: Utils.getSizeWithScreenRatio(14)
                        text: Utils.textOr(qsTr("call_dialog_zrtp_validate_trust_remote_code_label"),
                                           "call_dialog_zrtp_validate_trust_remote_code_label", "Corresponding code :")
                    }
                    GridLayout {
                        id: securityGridView
                        objectName: "securityGridView"
                        columns: 2
                        rowSpacing: Utils.getSizeWithScreenRatio(32)
                        columnSpacing: Utils.getSizeWithScreenRatio(32)
                        Layout.alignment: Qt.AlignHCenter
                        Repeater {
                            id: remoteTokensRepeater
                            model: root.remoteTokens
                            Button {
                                required property string modelData
                                required property int index
                                objectName: "remoteToken" + index
                                width: Utils.getSizeWithScreenRatio(70)
                                height: Utils.getSizeWithScreenRatio(70)
                                Layout.preferredWidth: Utils.getSizeWithScreenRatio(70)
                                Layout.preferredHeight: Utils.getSizeWithScreenRatio(70)
                                radius: Utils.getSizeWithScreenRatio(71)
                                color: DefaultStyle.main2_900
                                textColor: DefaultStyle.main2_600
                                textSize: Utils.getSizeWithScreenRatio(32)
                                textWeight: Utils.getSizeWithScreenRatio(400)
                                shadowEnabled: true
                                text: modelData
                                Accessible.name: Utils.textOr(qsTr("call_dialog_zrtp_remote_code_accessible_name"),
                                                              "call_dialog_zrtp_remote_code_accessible_name", "Matching code %1 of %2: %3")
                                                 .arg(index + 1).arg(root.remoteTokens.length).arg(root.spelled(modelData))
                                Accessible.description: Utils.textOr(qsTr("call_dialog_zrtp_remote_code_accessible_hint"),
                                                                     "call_dialog_zrtp_remote_code_accessible_hint",
                                                                     "Select if this is your correspondent's code")
                                onTextChanged: console.debug("token changed " + text)
                                onClicked: root.checkToken(modelData)
                            }
                        }
                    }
                }
            }
        },
        ColumnLayout {
            objectName: "securityAlertView"
            visible: root.securityError
            spacing: 0
            Layout.fillWidth: true
            Text {
                id: securityErrorText
                objectName: "securityErrorText"
                Layout.fillWidth: true
                horizontalAlignment: Quick.Text.AlignHCenter
                wrapMode: Quick.Text.WordWrap
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                text: root.alertText
                activeFocusOnTab: root.securityError
                Accessible.role: Accessible.StaticText
                Accessible.name: root.alertText + " " + root.alertMessage
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Quick.Text.AlignHCenter
                wrapMode: Quick.Text.WordWrap
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                text: root.alertMessage
            }
        }
    ]

    buttons: [
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            MediumButton {
                objectName: "noMatchButton"
                visible: !root.securityError
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(247)
                Layout.alignment: Qt.AlignHCenter
                text: Utils.textOr(qsTr("call_dialog_zrtp_validate_trust_letters_do_not_match"),
                                   "call_dialog_zrtp_validate_trust_letters_do_not_match", "No match")
                color: DefaultStyle.main2_900
                textColor: DefaultStyle.danger_500_main
                borderColor: DefaultStyle.danger_500_main
                // A single space draws a negative verdict.
                onClicked: root.checkToken(" ")
            }
            MediumButton {
                objectName: "hangUpButton"
                visible: root.securityError
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(247)
                Layout.alignment: Qt.AlignHCenter
                style: ButtonStyle.phoneRed
                spacing: Utils.getSizeWithScreenRatio(15)
                text: Utils.textOr(qsTr("call_action_hang_up"), "call_action_hang_up", "Hang up")
                onClicked: {
                    if (root.call && root.call.core)
                        root.call.core.lTerminate()
                }
            }
        }
    ]
}
