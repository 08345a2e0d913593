import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The form to start something new with a person: a search field that is also a dial field, an
// optional hide-my-number switch, an optional group button and the matching contacts. It dials
// what is typed, or recalls the last dialled number into an empty field, through dialGuard, the
// owner's guarded dial (a form without one dials nothing); a clicked contact goes to its owner.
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

    signal groupCreationRequested()
    signal contactClicked(var contact)

    function callOptions(): var {
        return hideMyNumberVisible ? hideMyNumber.callOptions() : {}
    }
    function hasSipScheme(text: string): bool {
        return /sips?:/i.test(text)
    }
    function launchCallOrRedial(): bool {
        let number = searchBar.text
        if (number === "" && SettingsCpp.lastDialedNumber !== "") {
            const last = SettingsCpp.lastDialedNumber
            searchBar.setText(hasSipScheme(last) ? UtilsCpp.getDialNumber(last) : last)
            return false
        }
        if (hasSipScheme(number)) {
            number = UtilsCpp.getDialNumber(number)
            searchBar.setText(number)
        }
        if (number === "")
            return false
        SettingsCpp.lSetLastDialedNumber(number)
        if (typeof dialGuard !== "function")
            return false
        return !!dialGuard(number, callOptions())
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
                    KeyNavigation.down: root.startGroupButtonVisible ? groupButton : contactList
                }
                HideMyNumberSwitch {
                    id: hideMyNumber

                    visible: root.hideMyNumberVisible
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
