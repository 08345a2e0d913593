import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// An entry of the help page: icon, title and optional subtitle in one row that acts as a button.
// Not actionable, it only informs and never emits clicked().
Control.Control {
    id: root

    property string iconSource: ""
    property string title: ""
    property string subTitle: ""
    property real iconSize: Utils.getSizeWithScreenRatio(32)
    property bool actionable: true
    property int titleLineCount: 1
    property bool shadowEnabled: (actionable && pointer.containsMouse) || activeFocus
    property bool arrowImageVisible: false
    // The entry whose page is shown beside the list: its title in the accent colour.
    property bool current: false
    readonly property alias image: icon

    signal clicked

    activeFocusOnTab: true
    focusPolicy: Qt.TabFocus

    Accessible.role: actionable ? Accessible.Button : Accessible.StaticText
    Accessible.name: subTitle !== "" ? title + ", " + subTitle : title
    Accessible.onPressAction: {
        if (root.actionable)
            root.clicked()
    }

    Keys.onPressed: event => {
        if (!root.actionable)
            return
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.clicked()
            event.accepted = true
        }
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.fill: parent
            EffectImage {
                id: icon
                Layout.preferredWidth: root.iconSize
                Layout.preferredHeight: root.iconSize
                imageSource: root.iconSource
                colorizationColor: DefaultStyle.main2_900
            }
            ColumnLayout {
                Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    text: root.title
                    maximumLineCount: root.titleLineCount
                    wrapMode: Quick.Text.Wrap
                    elide: Quick.Text.ElideRight
                    color: root.current ? DefaultStyle.accent : (DefaultStyle.textIvory ?? DefaultStyle.main2_600)
                    font.pixelSize: Typography.p2l.pixelSize
                    font.weight: Typography.p2l.weight
                }
                Text {
                    objectName: "subTitle"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    visible: root.subTitle !== ""
                    text: root.subTitle
                    maximumLineCount: 2
                    wrapMode: Quick.Text.Wrap
                    elide: Quick.Text.ElideRight
                    color: DefaultStyle.textSecondary ?? DefaultStyle.main2_500_main
                    font.pixelSize: Typography.p1.pixelSize
                    font.weight: Typography.p1.weight
                }
            }
            Item {
                Layout.fillWidth: true
            }
            EffectImage {
                objectName: "arrow"
                visible: root.arrowImageVisible
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(16)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(16)
                imageSource: AppIcons.rightArrow
                colorizationColor: DefaultStyle.main2_600
            }
        }
        // Made only while shown: each blur bakes its shaders when it is created.
        Loader {
            objectName: "shadow"
            anchors.fill: row
            active: root.shadowEnabled
            visible: root.shadowEnabled
            opacity: 0.5
            sourceComponent: DropShadow {
                source: row
                color: DefaultStyle.grey_1000
                radius: 4
                samples: 9
            }
        }
    }

    MouseArea {
        id: pointer
        objectName: "pointer"
        anchors.fill: parent
        hoverEnabled: root.enabled
        acceptedButtons: Qt.LeftButton
        cursorShape: containsMouse && root.actionable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (root.actionable)
                root.clicked()
        }
    }
}
