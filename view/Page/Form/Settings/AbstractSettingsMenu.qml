import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The two-pane frame of a settings screen: a back button, a heading and the list of families
// on the left; the selected family's layout in the stack on the right. The page built on it
// decides what leaving means (goBackRequested), then raises goBack for its opener.
AbstractMainPage {
    id: root

    property string layoutsPath
    property string titleText
    property var families: []
    property int defaultIndex: -1
    property int selectedIndex: defaultIndex !== -1 ? defaultIndex : 0
    readonly property alias familiesList: familiesList
    readonly property alias backButton: backButton

    signal goBackRequested()
    signal goBack()

    function layoutUrl(name: string): string {
        return layoutsPath + "/" + name + ".qml"
    }
    function pushFamily(index: int): void {
        const family = families[index]
        if (!family)
            return
        rightPanelStackView.push(layoutUrl(family.layout), {
                                     "titleText": family.title,
                                     "model": family.model,
                                     "container": rightPanelStackView
                                 }, Control.StackView.Immediate)
    }
    function selectFamily(index: int): void {
        selectedIndex = index
        rightPanelStackView.clear(Control.StackView.Immediate)
        pushFamily(index)
    }
    // The nearest shown entry above (step -1) or below (step 1), or null at either end.
    function neighbourEntry(from: int, step: int): var {
        for (let i = from + step; i >= 0 && i < familiesList.count; i += step) {
            const entry = familiesList.itemAtIndex(i)
            if (entry && entry.visible)
                return entry
        }
        return null
    }

    showDefaultItem: false
    // Page Down and Page Up scroll the family's layout wherever the focus sits on the screen
    // (the families' list or a control of the layout) unless the focused control takes them.
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_PageDown && event.key !== Qt.Key_PageUp)
            return
        const layout = rightPanelStackView.currentItem
        if (!layout || typeof layout.scrollPage !== "function")
            return
        layout.scrollPage(event.key === Qt.Key_PageDown ? 1 : -1)
        event.accepted = true
    }

    Control.StackView.onActivated: familiesList.forceActiveFocus(FocusNavigator.doesLastFocusWasKeyboard()
                                                                  ? Qt.TabFocusReason : Qt.MouseFocusReason)

    leftPanelContent: ColumnLayout {
        id: leftColumn

        spacing: Utils.getSizeWithScreenRatio(5)
        Layout.fillWidth: true
        Layout.fillHeight: true

        Component.onCompleted: {
            root.pushFamily(root.selectedIndex)
            familiesList.currentIndex = root.selectedIndex
        }

        RowLayout {
            spacing: Utils.getSizeWithScreenRatio(5)
            Layout.leftMargin: Utils.getSizeWithScreenRatio(45)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(45)

            Button {
                id: backButton

                objectName: root.objectName + "BackButton"
                style: ButtonStyle.noBackground
                icon.source: AppIcons.leftArrow
                icon.width: Utils.getSizeWithScreenRatio(24)
                icon.height: Utils.getSizeWithScreenRatio(24)
                focus: true
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                Accessible.name: Utils.textOr(qsTr("back_previous_menu_accessible_name"), "back_previous_menu_accessible_name",
                                              "Back to previous menu")
                onClicked: root.goBackRequested()
            }
            Text {
                objectName: "settingsMenuTitle"
                text: root.titleText
                font: Typography.h3
                color: DefaultStyle.textPrimary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item {
                Layout.fillWidth: true
            }
        }
        ListView {
            id: familiesList

            objectName: "settingsFamilies"
            model: root.families
            spacing: Utils.getSizeWithScreenRatio(5)
            keyNavigationEnabled: false
            interactive: false
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(41)
            Layout.leftMargin: Utils.getSizeWithScreenRatio(45)
            Accessible.role: Accessible.List
            Accessible.name: Utils.textOr(qsTr("settings_page_selection_accessible_name"), "settings_page_selection_accessible_name",
                                          "Settings page selection")

            delegate: SettingsMenuItem {
                id: entry

                required property var modelData
                required property int index

                objectName: "settingsFamily" + index
                titleText: modelData.title
                visible: modelData.visible ?? true
                isSelected: index === root.selectedIndex
                // Tab enters the list at the selected entry; the others take a click only.
                activeFocusOnTab: visible && isSelected
                focus: isSelected
                onSelected: root.selectFamily(index)
                Keys.onUpPressed: event => {
                                      const target = root.neighbourEntry(index, -1)
                                      if (target)
                                          target.forceActiveFocus(Qt.BacktabFocusReason)
                                      event.accepted = true
                                  }
                Keys.onDownPressed: event => {
                                        const target = root.neighbourEntry(index, 1)
                                        if (target)
                                            target.forceActiveFocus(Qt.TabFocusReason)
                                        event.accepted = true
                                    }
                MouseArea {
                    anchors.fill: parent
                    enabled: entry.visible
                    acceptedButtons: Qt.LeftButton
                    propagateComposedEvents: true
                    onPressed: mouse => {
                                   entry.forceActiveFocus(Qt.MouseFocusReason)
                                   mouse.accepted = false
                               }
                }
            }
        }
    }
}
