import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A titled group of action rows in a conversation's details. The user passes the rows as plain
// records {icon, visible, text, color, showRightArrow, action}. The rows are made per position:
// a new array of as many records (its binding runs again whenever a text or a state it reads
// changes) updates them in place, so a row under the pointer is never made again.
ColumnLayout {
    id: root

    property string title: ""
    property var entries: []

    spacing: 0

    Text {
        objectName: "actionsGroupTitle"
        Layout.topMargin: Utils.getSizeWithScreenRatio(5)
        Layout.fillWidth: true
        text: root.title
        font: Typography.h4
        color: DefaultStyle.main2_600
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Rectangle {
        objectName: "actionsGroupCard"
        Layout.fillWidth: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(9)
        Layout.preferredHeight: entriesColumn.implicitHeight
        color: DefaultStyle.grey_100
        radius: Utils.getSizeWithScreenRatio(15)

        ColumnLayout {
            id: entriesColumn

            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            Repeater {
                model: root.entries.length

                // The row and the line under it: the line belongs to the position in the array,
                // so a hidden row still leaves it.
                delegate: ColumnLayout {
                    id: entryBlock

                    required property int index
                    readonly property var modelData: root.entries[index] ?? ({})

                    Layout.fillWidth: true
                    spacing: 0

                Item {
                    id: entryItem

                    readonly property var modelData: entryBlock.modelData
                    property bool hovered: false
                    readonly property bool shown: modelData.visible !== false

                    objectName: "actionsGroupEntry"
                    Layout.fillWidth: true
                    Layout.preferredHeight: shown ? Utils.getSizeWithScreenRatio(56) : 0
                    visible: shown

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: Utils.getSizeWithScreenRatio(17)
                        anchors.rightMargin: Utils.getSizeWithScreenRatio(10)
                        spacing: Utils.getSizeWithScreenRatio(8)

                        EffectImage {
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                            imageSource: entryItem.modelData.icon
                            fillMode: Image.PreserveAspectFit
                            colorizationColor: entryItem.modelData.color
                        }
                        Text {
                            objectName: "actionsGroupEntryText"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            text: entryItem.modelData.text
                            color: entryItem.modelData.color
                            maximumLineCount: 1
                            wrapMode: Text.NoWrap
                            font: entryItem.hovered || entryMouse.activeFocus ? Typography.p1b : Typography.p1
                        }
                        EffectImage {
                            visible: entryItem.modelData.showRightArrow === true
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                            imageSource: AppIcons.rightArrow
                            fillMode: Image.PreserveAspectFit
                            colorizationColor: entryItem.modelData.color
                        }
                    }
                    MouseArea {
                        id: entryMouse

                        function run(): void {
                            if (typeof entryItem.modelData.action === "function")
                                entryItem.modelData.action()
                        }

                        objectName: "actionsGroupEntryArea"
                        anchors.fill: parent
                        enabled: entryItem.shown
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        activeFocusOnTab: entryItem.shown
                        onEntered: entryItem.hovered = true
                        onExited: entryItem.hovered = false
                        onClicked: run()
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                                event.accepted = true
                                run()
                            }
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: entryItem.modelData.text
                        Accessible.onPressAction: run()
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: entryMouse.activeFocus
                        color: "transparent"
                        radius: Utils.getSizeWithScreenRatio(10)
                        border.width: Utils.getSizeWithScreenRatio(3)
                        border.color: DefaultStyle.main2_900
                    }
                }
                Rectangle {
                    objectName: "actionsGroupSeparator"
                    // After every entry but the last of the array, shown or not.
                    visible: entryBlock.index < root.entries.length - 1
                    // Margins, not a width taken from the block: the block's implicit width is
                    // its children's, so a width of its own would feed back into its layout.
                    Layout.fillWidth: true
                    Layout.leftMargin: Utils.getSizeWithScreenRatio(17)
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(13)
                    Layout.preferredHeight: 1
                    color: DefaultStyle.main2_200
                }
                }
            }
        }
    }
}
