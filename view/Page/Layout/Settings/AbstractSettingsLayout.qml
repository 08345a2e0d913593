import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The frame of one settings family: a header with the family's title and its Save button, and
// below it a scrolling list of sections given as data (title and explanation on the left, the
// layout's controls on the right, stacked on narrow pages). It saves nothing itself: Save raises
// save(), and the layout decides what saving means.
Rectangle {
    id: root

    property string titleText: ""
    property var model
    property var container
    property var contentModel
    property Component topbarOptionalComponent
    property bool saveButtonVisible: true
    readonly property alias saveButton: saveButton
    readonly property alias scrollView: scrollView
    property real minimumWidthForSwitchintToRowLayout: Utils.getSizeWithScreenRatio(981)
    property bool useVerticalLayout: false

    signal save()
    signal undo()

    function setResponsivityFlags(): void {
        const vertical = width < minimumWidthForSwitchintToRowLayout
        if (vertical !== useVerticalLayout)
            useVerticalLayout = vertical
    }
    // Scrolls just enough to show an item the keyboard moved the focus to; a visible item and
    // focus moved by the mouse leave the view alone.
    function followFocus(item: var, keyboardFocus: bool): void {
        if (!keyboardFocus || !item || !Utils.isDescendant(item, scrollView))
            return
        const flick = scrollView.contentItem
        const top = item.mapToItem(scrollView, 0, 0).y
        const bottom = top + item.height
        if (top < 0)
            flick.contentY = Math.max(0, flick.contentY + top)
        else if (bottom > scrollView.height)
            flick.contentY = flick.contentY + bottom - scrollView.height
    }

    // Page Down (step 1) and Page Up (step -1): the view moves by its height less a line, within
    // the content, as a page scrolled by the keyboard does everywhere else.
    function scrollPage(step: int): void {
        const flick = scrollView.contentItem
        const overlap = Utils.getSizeWithScreenRatio(40)
        const last = Math.max(0, flick.contentHeight - flick.height)
        const next = flick.contentY + step * Math.max(overlap, flick.height - overlap)
        flick.contentY = Math.min(last, Math.max(0, next))
    }

    width: container ? container.width : parent ? parent.width : 0
    height: container ? container.height : parent ? parent.height : 0
    color: DefaultStyle.grey_0

    onWidthChanged: setResponsivityFlags()
    Component.onCompleted: setResponsivityFlags()

    Connections {
        target: FocusNavigator
        ignoreUnknownSignals: true

        function onFocusChanged(item: var, keyboardFocus: bool): void {
            root.followFocus(item, keyboardFocus)
        }
    }

    Control.Control {
        id: header

        objectName: "settingsLayoutHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        leftPadding: Utils.getSizeWithScreenRatio(45)
        rightPadding: Utils.getSizeWithScreenRatio(45)
        z: 1
        background: Rectangle {
            color: DefaultStyle.grey_0
        }
        contentItem: ColumnLayout {
            spacing: 0

            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(5)
                Layout.topMargin: Utils.getSizeWithScreenRatio(20)
                Layout.bottomMargin: Utils.getSizeWithScreenRatio(10)

                Button {
                    id: backButton

                    objectName: "settingsLayoutBackButton"
                    visible: root.container !== undefined && root.container !== null && root.container.depth > 1
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.leftArrow
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    focus: visible
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(41)
                    Accessible.name: Utils.textOr(qsTr("return_accessible_name"), "return_accessible_name", "Return")
                    onClicked: root.container.pop()
                }
                Text {
                    objectName: "settingsLayoutTitle"
                    text: root.titleText
                    font: Typography.h3
                    color: DefaultStyle.main2_900
                    wrapMode: Quick.Text.NoWrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item {
                    Layout.fillWidth: true
                }
                Loader {
                    objectName: "settingsLayoutTopbarOption"
                    active: root.topbarOptionalComponent !== null && root.topbarOptionalComponent !== undefined
                    sourceComponent: root.topbarOptionalComponent
                    Layout.alignment: Qt.AlignRight
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(34)
                }
                MediumButton {
                    id: saveButton

                    objectName: "settingsSaveButton"
                    visible: root.saveButtonVisible
                    style: ButtonStyle.main
                    text: Utils.textOr(qsTr("save"), "save", "Save")
                    focus: !backButton.visible
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(6)
                    Accessible.name: Utils.textOr(qsTr("save_settings_accessible_name"), "save_settings_accessible_name",
                                                  "Save: %1").arg(root.titleText)
                    onClicked: root.save()
                }
            }
            Rectangle {
                color: DefaultStyle.borderDefault
                implicitHeight: 1
                Layout.fillWidth: true
            }
        }
    }
    Control.ScrollView {
        id: scrollView

        objectName: "settingsLayoutScrollView"
        anchors.top: header.bottom
        anchors.topMargin: Utils.getSizeWithScreenRatio(16)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        contentHeight: sections.height
        clip: true
        Control.ScrollBar.horizontal.policy: Control.ScrollBar.AlwaysOff
        Control.ScrollBar.vertical: ScrollBar {
            objectName: "settingsLayoutScrollBar"
            parent: scrollView
            anchors.top: scrollView.top
            anchors.bottom: scrollView.bottom
            anchors.right: scrollView.right
            anchors.rightMargin: Utils.getSizeWithScreenRatio(15)
            interactive: true
            readonly property bool needed: sections.height > scrollView.height
            visible: needed
            active: needed
            policy: needed ? Control.ScrollBar.AlwaysOn : Control.ScrollBar.AlwaysOff
        }

        WheelStep {
            objectName: "settingsLayoutWheelStep"
            flickable: scrollView.contentItem
        }

        Column {
            id: sections

            objectName: "settingsSections"
            x: Utils.getSizeWithScreenRatio(45)
            width: scrollView.availableWidth - 2 * Utils.getSizeWithScreenRatio(45)
            spacing: Utils.getSizeWithScreenRatio(10)

            Repeater {
                model: root.contentModel

                delegate: ColumnLayout {
                    id: section

                    required property var modelData
                    required property int index
                    readonly property bool hasText: (modelData.title ?? "") !== "" || (modelData.subTitle ?? "") !== ""
                    readonly property real controlsWidth: Utils.getSizeWithScreenRatio(
                                                              (modelData.width ?? 0) > 0 ? modelData.width : 545)
                    readonly property real rightBlank: Utils.getSizeWithScreenRatio(
                                                           (modelData.customRightMargin ?? 0) > 0 ? modelData.customRightMargin : 17)

                    objectName: "settingsSection" + index
                    width: sections.width
                    spacing: Utils.getSizeWithScreenRatio(16)
                    visible: modelData.visible ?? true
                    height: visible ? implicitHeight : 0

                    Rectangle {
                        objectName: "sectionSeparator"
                        visible: section.index > 0
                        color: section.modelData.hideTopSeparator ? "transparent" : DefaultStyle.borderDefault
                        implicitHeight: 1
                        Layout.fillWidth: true
                        Layout.topMargin: section.modelData.hideTopSeparator ? 0 : Utils.getSizeWithScreenRatio(16)
                        Layout.bottomMargin: Utils.getSizeWithScreenRatio(16)
                    }
                    GridLayout {
                        objectName: "sectionGrid"
                        columns: root.useVerticalLayout ? 1 : 2
                        columnSpacing: Utils.getSizeWithScreenRatio(47)
                        rowSpacing: section.hasText ? Utils.getSizeWithScreenRatio(20) : 0
                        Layout.fillWidth: true

                        ColumnLayout {
                            objectName: "sectionTitleBlock"
                            spacing: Utils.getSizeWithScreenRatio(4)
                            Layout.fillWidth: true
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(341)
                            Layout.maximumWidth: Utils.getSizeWithScreenRatio(341)
                            Layout.alignment: Qt.AlignTop | Qt.AlignLeft

                            Text {
                                objectName: "sectionTitle"
                                // Wraps in the block's width rather than sizing it by its one-line width.
                                Layout.preferredWidth: 1
                                visible: text !== ""
                                text: section.modelData.title ?? ""
                                font: Typography.h4
                                color: DefaultStyle.main2_900
                                wrapMode: Quick.Text.WordWrap
                                Layout.fillWidth: true
                                Accessible.role: Accessible.Heading
                                Accessible.name: text
                            }
                            Text {
                                objectName: "sectionSubTitle"
                                // Wraps in the block's width rather than sizing it by its one-line width.
                                Layout.preferredWidth: 1
                                visible: text !== ""
                                text: section.modelData.subTitle ?? ""
                                font: Typography.p1s
                                color: DefaultStyle.textSecondary
                                wrapMode: Quick.Text.WordWrap
                                Layout.fillWidth: true
                            }
                            Item {
                                Layout.fillHeight: true
                            }
                        }
                        RowLayout {
                            objectName: "sectionControls"
                            spacing: 0
                            Layout.alignment: Qt.AlignRight | Qt.AlignTop
                            Layout.fillWidth: true
                            Layout.topMargin: section.modelData.hideTopMargin ? 0 : Utils.getSizeWithScreenRatio(
                                                                                    root.useVerticalLayout ? 10 : 21)
                            Layout.bottomMargin: Utils.getSizeWithScreenRatio(21)
                            Layout.leftMargin: root.useVerticalLayout ? 0 : Utils.getSizeWithScreenRatio(17)

                            // The controls stand at the right edge, less the blank.
                            Item {
                                Layout.fillWidth: true
                            }
                            Loader {
                                objectName: "sectionContent"
                                sourceComponent: section.modelData.contentComponent
                                Layout.preferredWidth: section.controlsWidth
                                Layout.maximumWidth: section.controlsWidth
                                Layout.preferredHeight: item ? item.implicitHeight : 0
                                onLoaded: item.width = Qt.binding(() => width)
                            }
                            Item {
                                objectName: "sectionRightBlank"
                                Layout.preferredWidth: section.rightBlank
                            }
                        }
                    }
                }
            }
        }
    }
}
