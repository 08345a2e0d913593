import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The frame of the call window's side panel: a card with a header (title mode, or back mode
// with a subtitle and a validate button) over a scrolling area holding one page at a time.
// It knows nothing of calls; its user loads the page, sets the texts and reacts to the signals.
Control.Page {
    id: root

    property string headerTitleText: ""
    property string fallbackAccessibleTitleText: ""
    readonly property string accessibleTitleText: headerTitleText !== "" ? headerTitleText : fallbackAccessibleTitleText
    property string headerSubtitleText: ""
    property string headerValidateButtonText: ""
    property bool closeButtonVisible: true
    property var firstContentFocusableItem: undefined
    readonly property int contentItemHeight: Math.floor(scrollview.height)
    property alias headerStack: headerStack
    property alias contentLoader: contentLoader
    property alias customHeaderButtons: customButtonLayout.children
    property alias closeButton: closeButton

    signal returnRequested()
    signal validateRequested()

    clip: true
    topPadding: Utils.getSizeWithScreenRatio(20)
    bottomPadding: Utils.getSizeWithScreenRatio(20)
    leftPadding: Utils.getSizeWithScreenRatio(17)
    rightPadding: Utils.getSizeWithScreenRatio(5)
    Accessible.role: Accessible.Pane
    Accessible.name: accessibleTitleText

    background: Rectangle {
        color: DefaultStyle.surfaceCard
        border.color: DefaultStyle.borderDefault
        border.width: 1
        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)
    }
    header: Control.Control {
        id: pageHeader

        width: root.width
        height: Math.max(Utils.getSizeWithScreenRatio(56), headerStack.implicitHeight)
        leftPadding: Utils.getSizeWithScreenRatio(16)
        rightPadding: Utils.getSizeWithScreenRatio(12)
        background: Rectangle {
            color: DefaultStyle.surfaceCard
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 1
                anchors.rightMargin: 1
                height: parent.height / 2
                color: DefaultStyle.surfaceCard
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: DefaultStyle.borderSubtle
            }
            RoundButton {
                id: closeButton

                objectName: "sidePanelCloseButton"
                visible: root.closeButtonVisible
                anchors.right: parent.right
                anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
                anchors.verticalCenter: parent.verticalCenter
                style: ButtonStyle.noBackground
                icon.source: AppIcons.closeX
                Accessible.name: Utils.textOr(qsTr("close_name_panel_accessible_button"), "close_name_panel_accessible_button",
                                              "Close %1 panel").arg(root.accessibleTitleText)
                KeyNavigation.tab: root.firstContentFocusableItem ?? null
                onClicked: root.visible = false
            }
        }
        contentItem: StackLayout {
            id: headerStack

            currentIndex: 0

            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(10)

                Text {
                    objectName: "sidePanelTitle"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    identityText: root.headerTitleText
                    maximumLineCount: 1
                    verticalAlignment: Text.AlignVCenter
                    color: DefaultStyle.main2_900
                    font.pixelSize: Typography.h4.pixelSize
                    font.weight: Typography.h4.weight
                    Accessible.role: Accessible.Heading
                    Accessible.name: root.accessibleTitleText
                    Accessible.ignored: root.accessibleTitleText === ""
                }
                RowLayout {
                    id: customButtonLayout

                    Layout.rightMargin: closeButton.width
                }
            }
            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(10)

                Button {
                    objectName: "sidePanelBackButton"
                    style: ButtonStyle.noBackgroundOrange
                    icon.source: AppIcons.leftArrow
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    Accessible.name: Utils.textOr(qsTr("panel_back_accessible_name"), "panel_back_accessible_name", "Back")
                    onClicked: root.returnRequested()
                }
                ColumnLayout {
                    spacing: 0

                    Text {
                        identityText: root.headerTitleText
                        color: DefaultStyle.main2_900
                        font.pixelSize: Typography.h4.pixelSize
                        font.weight: Typography.h4.weight
                        Accessible.role: Accessible.Heading
                        Accessible.name: root.headerTitleText
                        Accessible.ignored: root.headerTitleText === ""
                    }
                    Text {
                        visible: root.headerSubtitleText !== ""
                        identityText: root.headerSubtitleText
                        color: DefaultStyle.main2_500_main
                        font.pixelSize: Utils.getSizeWithScreenRatio(12)
                        font.weight: Utils.getSizeWithScreenRatio(300)
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                SmallButton {
                    objectName: "sidePanelValidateButton"
                    style: ButtonStyle.main
                    text: root.headerValidateButtonText
                    Layout.rightMargin: closeButton.width + Utils.getSizeWithScreenRatio(8)
                    onClicked: root.validateRequested()
                }
            }
        }
    }
    contentItem: Control.ScrollView {
        id: scrollview

        width: root.width - root.leftPadding - root.rightPadding
        height: root.height - root.topPadding - root.bottomPadding
        Control.ScrollBar.horizontal.policy: Control.ScrollBar.AlwaysOff
        Control.ScrollBar.vertical: Control.ScrollBar {
            id: verticalBar

            parent: scrollview
            anchors.right: scrollview.right
            anchors.top: scrollview.top
            anchors.bottom: scrollview.bottom
            visible: contentControl.height > scrollview.height
            padding: 0
            contentItem: Rectangle {
                implicitWidth: Utils.getSizeWithScreenRatio(6)
                radius: Utils.getSizeWithScreenRatio(32)
                color: verticalBar.hovered || verticalBar.pressed ? DefaultStyle.textSecondary : DefaultStyle.borderDefault
            }
        }

        Control.Control {
            id: contentControl

            width: scrollview.width
            padding: 0
            rightPadding: verticalBar.visible ? verticalBar.width + Utils.getSizeWithScreenRatio(10) : 0
            // The loader stands in an item of its own: a control sizes its content item, and a
            // loader given a size imposes it on the page it loads. Unloaded once, it was left
            // 0 high, and the next page opened in it (the conversation, reopened) drew nothing.
            contentItem: Item {
                implicitWidth: contentLoader.implicitWidth
                implicitHeight: contentLoader.height

                Loader {
                    id: contentLoader

                    width: contentControl.width - contentControl.rightPadding
                }
            }
        }
    }
}
