import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The side-panel page from which the shown call is handed on: at once to a typed number or a
// contact ("Transfer now"), or after a private consult call ("Call first", then "Complete
// transfer" on the consulted call). Every target passes the pre-dial gate; the window's
// transfer functions hold the latches and show the results.
Control.Control {
    id: callTransferControl

    property bool programmaticTransferTextChange: false
    // Whom the field names: a number, the contact the list settles on, or an extension.
    readonly property TypedDialTarget typed: TypedDialTarget {
        searchBar: transferSearchBar
        contactList: transferContactList
    }
    readonly property string dialTarget: typed.dialNumber
    readonly property bool hasNumberTarget: typed.hasNumber
    readonly property string typedAddress: typed.typedAddress
    readonly property bool contactSearchSettled: typed.contactSearchSettled
    readonly property string contactTarget: typed.contactTarget
    readonly property string transferTarget: typed.target
    readonly property bool hasTransferTarget: typed.hasTarget
    readonly property bool targetUnreadable: typed.unreadable
    readonly property bool severalContacts: typed.severalContacts
    // The consult latch is the window's dial latch, shared with every other dial of the window.
    readonly property var consultLatch: mainWindow.dialLatch
    readonly property bool consultHeld: consultLatch.target !== "" && consultLatch.holds(transferTarget)
    readonly property bool transferLatched: mainWindow.transferCall !== null && mainWindow.transferCall !== undefined

    function triggerBlindTransfer(): bool {
        if (!mainWindow.call || transferLatched || !hasTransferTarget)
            return false
        return mainWindow.transferThroughGate(mainWindow.call, transferTarget, !typed.isNumberTarget(transferTarget))
    }
    // The consult call: a call of its own, through the gate and the shared dial latch.
    function triggerConsultCall(): bool {
        if (!hasTransferTarget || transferLatched || consultHeld)
            return false
        return mainWindow.dialFromWindow(transferTarget, {})
    }
    function pickContact(contact: var): void {
        if (!contact || !contact.core)
            return
        const stored = typed.storedContactNumber(contact.core)
        const picked = stored !== "" ? stored : typed.contactDialTarget(contact)
        if (picked === "")
            return
        programmaticTransferTextChange = true
        transferSearchBar.setText(picked)
        programmaticTransferTextChange = false
        blindTransferNowButton.forceActiveFocus(Qt.OtherFocusReason)
    }
    function initialFocusItem(): var {
        return transferSearchBar
    }

    objectName: "callTransferPanel"
    width: mainWindow.rightPanel.contentLoader.width
    height: mainWindow.rightPanel.contentItemHeight
    leftPadding: Utils.getSizeWithScreenRatio(16)
    rightPadding: Utils.getSizeWithScreenRatio(16)
    topPadding: Utils.getSizeWithScreenRatio(12)
    bottomPadding: Utils.getSizeWithScreenRatio(12)
    Keys.onEscapePressed: event => {
        mainWindow.rightPanel.visible = false
        event.accepted = true
    }

    Connections {
        target: mainWindow
        function onConferenceChanged() {
            if (mainWindow.conference && callTransferControl.visible)
                mainWindow.rightPanel.visible = false
        }
    }
    Connections {
        target: transferSearchBar
        function onRawTextChanged() {
            if (!callTransferControl.programmaticTransferTextChange)
                transferContactList.resetSelections()
            if (callTransferControl.consultLatch.target !== "")
                callTransferControl.consultLatch.followText(callTransferControl.hasNumberTarget
                                                                    ? callTransferControl.dialTarget
                                                                    : callTransferControl.typedAddress)
        }
    }

    contentItem: ColumnLayout {
        spacing: Utils.getSizeWithScreenRatio(14)

        ColumnLayout {
            id: completeTransferSection

            objectName: "completeTransferSection"
            visible: otherCallsList.count > 0
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(8)

            Text {
                text: qsTr("Active or held calls")
                color: DefaultStyle.textPrimary
                font.pixelSize: Typography.h4.pixelSize
                font.weight: Typography.h4.weight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            RoundedPane {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(Utils.getSizeWithScreenRatio(180),
                                                 otherCallsList.contentHeight + topPadding + bottomPadding)
                backgroundColor: DefaultStyle.surfaceCard
                borderColor: DefaultStyle.borderDefault
                leftPadding: Utils.getSizeWithScreenRatio(12)
                rightPadding: Utils.getSizeWithScreenRatio(12)
                topPadding: Utils.getSizeWithScreenRatio(10)
                bottomPadding: Utils.getSizeWithScreenRatio(10)
                contentItem: ListView {
                    id: otherCallsList

                    objectName: "transferOtherCallsList"
                    clip: true
                    spacing: Utils.getSizeWithScreenRatio(10)
                    model: CallProxy {
                        id: transferOtherCallsProxy

                        sourceModel: AppCpp.calls ?? null
                        showCurrentCall: false
                    }
                    delegate: RowLayout {
                        id: otherCallRow

                        required property var modelData
                        readonly property var rowCore: modelData && modelData.core ? modelData.core : null
                        readonly property string callerTitle: rowCore
                            ? UtilsCpp.maskPhone(rowCore.remoteName !== "" ? rowCore.remoteName : (rowCore.remoteNumber ?? ""),
                                                 SettingsCpp.privacyMode) : ""
                        readonly property bool isHeldLeg: rowCore !== null && (rowCore.paused === true
                                                                               || rowCore.state === TavrelEnums.CallState.Paused
                                                                               || rowCore.state === TavrelEnums.CallState.PausedByRemote)

                        width: otherCallsList.width
                        spacing: Utils.getSizeWithScreenRatio(10)

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Utils.getSizeWithScreenRatio(2)

                            Text {
                                objectName: "otherCallTitle"
                                Layout.fillWidth: true
                                text: otherCallRow.callerTitle
                                textFormat: Text.PlainText
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                color: DefaultStyle.textPrimary
                                font.pixelSize: Typography.p2l.pixelSize
                                font.weight: Typography.p2l.weight
                            }
                            Text {
                                text: otherCallRow.isHeldLeg ? qsTr("On hold") : qsTr("Connected")
                                color: otherCallRow.isHeldLeg ? DefaultStyle.accent : DefaultStyle.textSecondary
                                font.pixelSize: Typography.p3.pixelSize
                                font.weight: Typography.p3.weight
                            }
                        }
                        MediumButton {
                            id: completeTransferButton

                            objectName: "completeTransferButton"
                            style: ButtonStyle.main
                            text: qsTr("Complete transfer")
                            enabled: !callTransferControl.transferLatched
                            Accessible.name: qsTr("Complete transfer")
                            onClicked: mainWindow.initiateAttendedTransfer(mainWindow.call, otherCallRow.modelData)
                        }
                    }
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(10)

            Text {
                text: qsTr("Transfer to number or contact")
                color: DefaultStyle.textPrimary
                font.pixelSize: Typography.h4.pixelSize
                font.weight: Typography.h4.weight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            SearchBar {
                id: transferSearchBar

                objectName: "transferTarget"
                Layout.fillWidth: true
                color: DefaultStyle.surfaceControl
                borderColor: DefaultStyle.borderDefault
                focusedBorderColor: DefaultStyle.accent
                placeholderText: qsTr("Enter number or search contact")
                normalizeDialInput: true
                numericPadPopup: numPadPopup
                KeyNavigation.down: blindTransferNowButton
                onEnterPressed: callTransferControl.triggerBlindTransfer()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(8)

                MediumButton {
                    id: blindTransferNowButton

                    objectName: "blindTransferNowButton"
                    Layout.fillWidth: true
                    style: ButtonStyle.main
                    icon.source: AppIcons.transferCall
                    text: qsTr("Transfer now")
                    Accessible.name: text
                    enabled: callTransferControl.hasTransferTarget && !callTransferControl.transferLatched
                    KeyNavigation.up: transferSearchBar
                    KeyNavigation.right: attendedCallFirstButton
                    onClicked: callTransferControl.triggerBlindTransfer()
                }
                MediumButton {
                    id: attendedCallFirstButton

                    objectName: "attendedCallFirstButton"
                    Layout.fillWidth: true
                    style: ButtonStyle.secondary
                    icon.source: AppIcons.phone
                    text: qsTr("Call first")
                    Accessible.name: text
                    enabled: callTransferControl.hasTransferTarget && !callTransferControl.transferLatched
                             && !callTransferControl.consultHeld
                    KeyNavigation.up: transferSearchBar
                    KeyNavigation.left: blindTransferNowButton
                    onClicked: callTransferControl.triggerConsultCall()
                }
            }
            Text {
                objectName: "transferHint"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: callTransferControl.transferLatched ? qsTr("Transferring call…")
                      : callTransferControl.targetUnreadable
                        ? qsTr("No number, extension or contact matches. Type a number, an extension (agent2), an address (agent2@host) or pick a contact.")
                      : callTransferControl.severalContacts ? qsTr("Several contacts match: pick one from the list.")
                      : qsTr("Press Enter to transfer now, or click Call first to speak privately before completing.")
                color: callTransferControl.transferLatched ? DefaultStyle.accent
                       : callTransferControl.targetUnreadable ? DefaultStyle.warning_600 : DefaultStyle.textSecondary
                font.pixelSize: Typography.p4.pixelSize
                font.weight: Typography.p4.weight
            }
        }
        AllContactListView {
            id: transferContactList

            objectName: "transferContactList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            itemsRightMargin: 0
            showContactMenu: false
            searchBarText: transferSearchBar.text
            onContactSelected: contact => callTransferControl.pickContact(contact)
        }
    }

    NumericPadPopup {
        id: numPadPopup

        objectName: "numericPadPopup"
        parent: mainWindow.rightPanel.numericPadContainer
        width: parent ? parent.width : 0
        roundedBottom: true
        lastRowVisible: false
        visible: false
        Component.onCompleted: {
            if (parent)
                parent.height = height
        }
    }
}
