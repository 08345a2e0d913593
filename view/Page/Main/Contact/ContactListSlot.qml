import QtQuick
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// PLACEHOLDER slot of the contacts page's list, until the contact displays' AllContactListView
// lands with the members the page relies on: the same members (searchBarText, sourceFlags,
// haveContacts, loading, highlightedContact, selectContact, resetSelections,
// focusHighlightedContact, contactDeletionRequested) over the contact search, with one plain
// row per contact and no sections, menus or row actions (so it never asks for a deletion).
FocusScope {
    id: root

    property string searchBarText: ""
    property bool showActions: false
    property bool hideSuggestions: false
    property int sourceFlags: TavrelEnums.MagicSearchSource.Friends
    readonly property bool haveContacts: listView.count > 0
    property bool loading: true
    readonly property var highlightedContact: listView.currentIndex >= 0 && listView.currentItem
                                              ? listView.currentItem.contact : null

    signal contactDeletionRequested(var contact)

    function selectContact(address: string): int {
        const index = searchProxy.loadUntil(address)
        if (index === -1)
            return -1
        listView.currentIndex = index
        listView.positionViewAtIndex(index, ListView.Contain)
        listView.forceActiveFocus(Qt.OtherFocusReason)
        return index
    }
    function resetSelections(): void {
        listView.currentIndex = -1
    }
    function focusHighlightedContact(reason: var): bool {
        if (listView.currentIndex < 0 || !listView.currentItem)
            return false
        listView.currentItem.forceActiveFocus(reason)
        return true
    }

    onSearchBarTextChanged: searchDelay.restart()

    Timer {
        id: searchDelay

        interval: 300
        onTriggered: {
            root.loading = true
            searchProxy.searchText = root.searchBarText === "" ? "*" : root.searchBarText
        }
    }
    MagicSearchProxy {
        id: searchProxy

        searchText: "*"
        sourceFlags: root.sourceFlags
        // Stored contacts and those of the directories; never the search's other results.
        filterType: MagicSearchProxy.App | MagicSearchProxy.Ldap
                    | MagicSearchProxy.CardDAV
        // The first search waits for the SDK's search object.
        onInitialized: forceUpdate()
        onResultsProcessed: root.loading = false
        onModelReset: listView.currentIndex = -1
    }
    ListView {
        id: listView

        objectName: "contactListView"
        anchors.fill: parent
        clip: true
        currentIndex: -1
        model: searchProxy
        spacing: Utils.getSizeWithScreenRatio(4)
        keyNavigationEnabled: true
        delegate: FocusScope {
            id: row

            // Two roles: the contact is read by the role's name.
            required property var model
            required property int index
            readonly property var contact: model["$modelData"]

            objectName: "contactRow"
            width: listView.width
            height: Utils.getSizeWithScreenRatio(56)
            activeFocusOnTab: true
            Accessible.role: Accessible.ListItem
            Accessible.name: nameText.text

            Rectangle {
                anchors.fill: parent
                radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
                color: listView.currentIndex === row.index ? DefaultStyle.surfaceHover : "transparent"
                border.width: row.activeFocus ? Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth) : 0
                border.color: DefaultStyle.focusRingColor
            }
            Avatar {
                id: avatar

                anchors.left: parent.left
                anchors.leftMargin: Utils.getSizeWithScreenRatio(8)
                anchors.verticalCenter: parent.verticalCenter
                width: Utils.getSizeWithScreenRatio(40)
                height: width
                displayNameVal: row.contact && row.contact.core ? row.contact.core.fullName : ""
            }
            Text {
                id: nameText

                anchors.left: avatar.right
                anchors.leftMargin: Utils.getSizeWithScreenRatio(12)
                anchors.right: parent.right
                anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
                anchors.verticalCenter: parent.verticalCenter
                text: UtilsCpp.maskPhone(row.contact && row.contact.core ? row.contact.core.fullName : "", SettingsCpp.privacyMode)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: DefaultStyle.main2_900
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p2.weight
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    listView.currentIndex = row.index
                    row.forceActiveFocus(Qt.MouseFocusReason)
                }
            }
        }
    }
}
