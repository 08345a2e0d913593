import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// A titled block whose content sits in a rounded pane that the fold button hides and shows,
// with an optional button beside the title. Starts unfolded.
ColumnLayout {
    id: root

    property string label: ""
    property var icon
    property alias content: contentControl.contentItem

    signal titleIconClicked

    function translated(key: string, english: string): string {
        const text = qsTr(key)
        return text === key ? english : text
    }

    spacing: Utils.getSizeWithScreenRatio(15)

    RowLayout {
        objectName: "header"
        Layout.fillWidth: true
        spacing: Utils.getSizeWithScreenRatio(10)
        Text {
            objectName: "heading"
            text: root.label
            color: DefaultStyle.main2_900
            font.pixelSize: Typography.h4.pixelSize
            font.weight: Typography.h4.weight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RoundButton {
            objectName: "titleButton"
            visible: root.icon !== undefined && root.icon !== null
            icon.source: visible ? root.icon : ""
            style: ButtonStyle.noBackgroundOrange
            onClicked: root.titleIconClicked()
            Accessible.name: root.translated("more_info_accessible_name", "More info %1").arg(root.label)
        }
        Item {
            Layout.fillWidth: true
        }
        RoundButton {
            id: expandButton
            objectName: "expandButton"
            style: ButtonStyle.noBackground
            checkable: true
            checked: true
            icon.source: checked ? AppIcons.upArrow : AppIcons.downArrow
            KeyNavigation.down: contentControl
            Accessible.name: root.label
        }
    }

    RoundedPane {
        id: contentControl
        objectName: "pane"
        visible: expandButton.checked
        Layout.fillWidth: true
        leftPadding: Utils.getSizeWithScreenRatio(20)
        rightPadding: Utils.getSizeWithScreenRatio(20)
        topPadding: Utils.getSizeWithScreenRatio(17)
        bottomPadding: Utils.getSizeWithScreenRatio(17)
    }
}
