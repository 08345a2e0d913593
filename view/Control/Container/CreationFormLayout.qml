import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The form to start something new with a person: a search field that is also a dial field, an
// optional hide-my-number switch with a Call button, an optional group button and the matching
// contacts. It dials whom the field names (a number, the contact the list settles on, or an
// extension or address, as the transfer page reads it), from Enter, the Call button or the pad,
// or recalls the last dialled number into an empty field, through dialGuard, the owner's
// guarded dial (a form without one dials nothing); a clicked contact goes to its owner.
FocusScope {
    id: root

    property color searchBarColor: DefaultStyle.surfaceControl
    property color searchBarBorderColor: DefaultStyle.borderDefault
    property alias searchBar: searchBar
    property alias searchBarObjectName: searchBar.objectName
    property string startGroupButtonText: ""
    property bool startGroupButtonVisible: true
    property var numPadPopup: null
    property bool hideMyNumberVisible: false
    property alias topContent: topLayout.data
    property bool topLayoutVisible: topLayout.children.length > 0
    property int searchBarRightMaring: Utils.getSizeWithScreenRatio(39)
    // function (number, options): the owner's guarded dial; true when a call was requested.
    property var dialGuard: null
    // The Call button beside the switch (the call window's new-call page shows it).
    property bool callButtonVisible: false
    // Whom the field names now.
    readonly property TypedDialTarget typed: TypedDialTarget {
        searchBar: searchBar
        contactList: contactList
    }
    // Enter pressed on a word before the contacts were searched for it: the dial waits for the
    // search, then goes to whom the word names (or nowhere, when it names nobody).
    property bool dialWhenSettled: false

    signal groupCreationRequested()
    signal contactClicked(var contact)

    function callOptions(): var {
        return hideMyNumberVisible ? hideMyNumber.callOptions() : {}
    }
    function hasSipScheme(text: string): bool {
        return /sips?:/i.test(text)
    }
    function launchCallOrRedial(): bool {
        dialWhenSettled = false
        const number = searchBar.rawText
        if (number === "" && SettingsCpp.lastDialedNumber !== "") {
            const last = SettingsCpp.lastDialedNumber
            searchBar.setText(hasSipScheme(last) ? UtilsCpp.getDialNumber(last) : last)
            return false
        }
        // An address holding a number is dialled as that number; one naming a user stays.
        if (hasSipScheme(number) && UtilsCpp.getDialNumber(number) !== "")
            searchBar.setText(UtilsCpp.getDialNumber(number))
        const target = typed.target
        if (target === "" || typeof dialGuard !== "function")
            return false
        SettingsCpp.lSetLastDialedNumber(target)
        return !!dialGuard(target, callOptions())
    }
    // Enter in the field: dials now, or once the contacts were searched for the word typed.
    function dialFromEnter(): void {
        if (typeof dialGuard !== "function")
            return
        if (typed.hasTarget || searchBar.rawText === "" || typed.contactSearchSettled)
            launchCallOrRedial()
        else
            dialWhenSettled = true
    }

    Connections {
        target: root.typed
        function onContactSearchSettledChanged() {
            if (root.dialWhenSettled && root.typed.contactSearchSettled)
                root.launchCallOrRedial()
        }
    }
    Connections {
        target: root.searchBar
        // A change of the text after Enter is a new target: the waiting dial goes.
        function onRawTextChanged() {
            root.dialWhenSettled = false
        }
    }

    clip: true

    ColumnLayout {
        anchors.fill: parent
        spacing: Utils.getSizeWithScreenRatio(22)

        ColumnLayout {
            id: topLayout

            visible: root.topLayoutVisible
            spacing: Utils.getSizeWithScreenRatio(18)
        }
        ColumnLayout {
            id: searchAndList

            spacing: Utils.getSizeWithScreenRatio(38)
            Layout.fillWidth: true
            Layout.fillHeight: true
            onVisibleChanged: {
                if (!visible && root.numPadPopup)
                    root.numPadPopup.close()
            }

            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(12)
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop

                SearchBar {
                    id: searchBar

                    Layout.fillWidth: true
                    Layout.rightMargin: root.searchBarRightMaring
                    focus: true
                    color: root.searchBarColor
                    borderColor: root.searchBarBorderColor
                    placeholderText: Utils.textOr(qsTr("search_bar_look_for_contact_text"), "search_bar_look_for_contact_text",
                                                  "Find contact")
                    numericPadPopup: root.numPadPopup
                    normalizeDialInput: true
                    KeyNavigation.down: root.callButtonVisible ? callButton : root.startGroupButtonVisible ? groupButton : contactList
                    onEnterPressed: root.dialFromEnter()
                }
                RowLayout {
                    visible: root.hideMyNumberVisible || root.callButtonVisible
                    Layout.fillWidth: true
                    Layout.rightMargin: root.searchBarRightMaring
                    spacing: Utils.getSizeWithScreenRatio(12)

                    HideMyNumberSwitch {
                        id: hideMyNumber

                        visible: root.hideMyNumberVisible
                        Layout.fillWidth: true
                    }
                    MediumButton {
                        id: callButton

                        objectName: root.searchBarObjectName + "CallButton"
                        visible: root.callButtonVisible
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        style: ButtonStyle.phoneGreen
                        icon.source: AppIcons.phone
                        text: qsTr("Call")
                        Accessible.name: root.typed.hasTarget ? qsTr("Call %1").arg(UtilsCpp.maskPhone(root.typed.target, SettingsCpp.privacyMode))
                                                              : text
                        enabled: root.typed.hasTarget
                        KeyNavigation.up: searchBar
                        KeyNavigation.down: root.startGroupButtonVisible ? groupButton : contactList
                        onClicked: root.launchCallOrRedial()
                    }
                }
            }
            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(32)
                Layout.fillWidth: true
                Layout.fillHeight: true

                Button {
                    id: groupButton

                    objectName: "startGroupButton"
                    visible: root.startGroupButtonVisible
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(320)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(44)
                    padding: 0
                    text: root.startGroupButtonText
                    Accessible.name: root.startGroupButtonText
                    KeyNavigation.up: searchBar
                    KeyNavigation.down: contactList
                    onClicked: root.groupCreationRequested()
                    background: Rectangle {
                        radius: height / 2
                        border.color: DefaultStyle.main2_900
                        border.width: groupButton.keyboardFocus ? Utils.getSizeWithScreenRatio(3) : 0
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: DefaultStyle.main2_100 }
                            GradientStop { position: 1.0; color: DefaultStyle.grey_0 }
                        }
                    }
                    contentItem: RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(16)

                        Rectangle {
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(44)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(44)
                            radius: width / 2
                            color: DefaultStyle.accent

                            EffectImage {
                                anchors.centerIn: parent
                                width: Utils.getSizeWithScreenRatio(24)
                                height: Utils.getSizeWithScreenRatio(24)
                                imageSource: AppIcons.usersThreeFilled
                                colorizationColor: DefaultStyle.grey_0
                            }
                        }
                        Text {
                            identityText: root.startGroupButtonText
                            color: DefaultStyle.main2_900
                            font.pixelSize: Typography.h4.pixelSize
                            font.weight: Typography.h4.weight
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        EffectImage {
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                            imageSource: AppIcons.rightArrow
                            colorizationColor: DefaultStyle.main2_500_main
                        }
                    }
                }
                AllContactListView {
                    id: contactList

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    showContactMenu: false
                    searchBarText: searchBar.text
                    onContactSelected: contact => root.contactClicked(contact)
                }
            }
        }
    }
}
