import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The styled drop-down choice list: entries with an optional image and flag glyph, a one- or
// two-line shown text, state colours, an accessible name joining a label and the value, and
// its own keys for opening the list and picking in it. A pick never emits activated.
Control.ComboBox {
    id: root

    property alias listView: listView
    property string constantImageSource: ""
    property real pixelSize: Typography.p1.pixelSize
    property real weight: Typography.p1.weight
    property real leftMargin: Utils.getSizeWithScreenRatio(10)
    property bool oneLine: false
    property bool shadowEnabled: activeFocus || hovered
    property string flagRole: ""
    property var indicatorColor: DefaultStyle.main2_600
    property int indicatorRightMargin: Utils.getSizeWithScreenRatio(20)
    property bool keyboardFocus: FocusHelper.keyboardFocus
    property color textColor: DefaultStyle.textIvory
    property color disabledTextColor: DefaultStyle.textDisabled
    property color borderColor: DefaultStyle.borderDefault
    property color disabledBorderColor: DefaultStyle.borderSubtle
    property color activeFocusedBorderColor: DefaultStyle.accent
    property color keyboardFocusedBorderColor: DefaultStyle.focusRingColor
    property real borderWidth: Utils.getSizeWithScreenRatio(1)
    property real keyboardFocusedBorderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth)
    property color color: DefaultStyle.surfaceControl
    property color disabledColor: DefaultStyle.surfaceCard
    property string accessibleLabel: ""
    property string displayedText: ""
    property string accessibleValue: currentText !== "" ? currentText : displayedText
    property bool ignoreEnterRelease: false
    // Set by the first pick in the list; a derived control then stops choosing the index.
    property bool userPicked: false

    // What the closed control shows; kept when the index has no entry.
    property string shownText: ""
    property string shownFlag: ""
    property string shownImage: constantImageSource

    function entryAt(index: int): var {
        let entry = undefined
        if (model !== null && model !== undefined && index >= 0 && Array.isArray(model))
            entry = model[index]
        if (entry === undefined && model && typeof model.getAt === "function")
            entry = model.getAt(index)
        return entry
    }
    function textOfEntry(entry: var): var {
        if (textRole !== "")
            return entry[textRole]
        if (entry !== null && typeof entry === "object" && entry.text)
            return entry.text
        return entry
    }
    function refreshShown(): void {
        const entry = entryAt(currentIndex)
        if (entry === undefined || entry === null)
            return
        const text = textOfEntry(entry)
        shownText = text === undefined || text === null ? "" : String(text)
        displayedText = shownText
        if (flagRole !== "")
            shownFlag = entry[flagRole] ?? ""
        if (constantImageSource !== "")
            shownImage = constantImageSource
        else
            shownImage = typeof entry === "object" && entry.img ? entry.img : ""
    }
    function generateAccessibleName(): string {
        if (accessibleValue === "")
            return accessibleLabel
        let pattern = qsTr("combobox_with_value_accessible_name")
        if (pattern === "combobox_with_value_accessible_name")
            pattern = "%1, %2"
        return pattern.arg(accessibleLabel).arg(accessibleValue)
    }
    function pick(index: int): void {
        root.userPicked = true
        root.currentIndex = index
        root.popup.close()
        root.forceActiveFocus()
    }

    onCurrentIndexChanged: refreshShown()
    onConstantImageSourceChanged: {
        if (constantImageSource !== "")
            shownImage = constantImageSource
    }

    leftPadding: Utils.getSizeWithScreenRatio(10)
    rightPadding: arrow.width + indicatorRightMargin
    Accessible.name: generateAccessibleName()
    Accessible.onPressAction: {
        if (root.popup.visible)
            root.popup.close()
        else
            root.popup.open()
    }

    Keys.onPressed: event => {
        root.ignoreEnterRelease = false
        if (root.contentItem.activeFocus)
            return
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            root.popup.open()
            root.ignoreEnterRelease = event.key !== Qt.Key_Space
        }
    }
    Keys.onReleased: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && root.ignoreEnterRelease) {
            event.accepted = true
            root.ignoreEnterRelease = false
        }
    }

    background: Item {
        Rectangle {
            id: backgroundRect
            objectName: "background"
            anchors.fill: parent
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
            color: root.enabled ? root.color : root.disabledColor
            border.color: !root.enabled ? root.disabledBorderColor : root.keyboardFocus ? root.keyboardFocusedBorderColor : root.activeFocus || root.popup.visible ? root.activeFocusedBorderColor : root.borderColor
            border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
        }
        // Made only while shown: each blur bakes its shaders when it is created.
        Loader {
            objectName: "shadow"
            anchors.fill: backgroundRect
            active: root.shadowEnabled
            visible: root.shadowEnabled
            opacity: root.shadowEnabled ? 0.1 : 0
            sourceComponent: DropShadow {
                source: backgroundRect
                color: DefaultStyle.grey_1000
                radius: 8
                samples: 17
            }
        }
    }

    contentItem: RowLayout {
        spacing: Utils.getSizeWithScreenRatio(5)
        EffectImage {
            objectName: "shownImage"
            visible: root.shownImage !== ""
            Layout.leftMargin: root.leftMargin
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
            Layout.alignment: Qt.AlignVCenter
            imageSource: root.shownImage
            colorizationColor: root.enabled ? root.textColor : root.disabledTextColor
        }
        Text {
            objectName: "shownFlag"
            Layout.leftMargin: root.shownImage !== "" ? 0 : Utils.getSizeWithScreenRatio(5)
            Layout.alignment: Qt.AlignVCenter
            text: root.flagRole !== "" ? root.shownFlag : ""
            color: root.enabled ? root.textColor : root.disabledTextColor
            font.family: DefaultStyle.flagFont
            font.pixelSize: root.pixelSize
            font.weight: root.weight
        }
        Text {
            objectName: "shownText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: root.shownImage !== "" ? 0 : Utils.getSizeWithScreenRatio(5)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(20)
            text: root.shownText
            color: root.enabled ? root.textColor : root.disabledTextColor
            font.family: DefaultStyle.defaultFont
            font.pixelSize: root.pixelSize
            font.weight: root.weight
            wrapMode: Quick.Text.WrapAnywhere
            maximumLineCount: root.oneLine ? 1 : 2
            elide: Quick.Text.ElideRight
        }
    }

    indicator: EffectImage {
        id: arrow
        objectName: "arrow"
        z: 1
        width: Utils.getSizeWithScreenRatio(15)
        height: Utils.getSizeWithScreenRatio(15)
        x: root.width - width - root.indicatorRightMargin
        y: (root.height - height) / 2
        imageSource: AppIcons.downArrow
        colorizationColor: root.indicatorColor
        rotation: root.popup.visible ? 180 : 0
        Behavior on rotation {
            NumberAnimation {
                duration: 200
                easing.type: Easing.InOutQuad
            }
        }
    }

    popup: Control.Popup {
        y: root.height - 1
        width: root.width
        padding: Utils.getSizeWithScreenRatio(1)
        height: Math.min(listView.contentHeight + topPadding + bottomPadding, root.Window.height > 0 ? root.Window.height : listView.contentHeight + topPadding + bottomPadding)
        onOpened: {
            listView.currentIndex = root.highlightedIndex >= 0 ? root.highlightedIndex : 0
            listView.positionViewAtIndex(listView.currentIndex, ListView.Center)
            listView.forceActiveFocus()
        }
        onClosed: root.ignoreEnterRelease = false

        contentItem: ListView {
            id: listView
            objectName: "list"
            clip: true
            implicitHeight: contentHeight
            height: parent ? parent.height : contentHeight
            // Bound only while shown: a closed control keeps no rows.
            model: root.popup.visible ? root.model : null
            keyNavigationWraps: false
            highlightMoveDuration: 0
            highlightMoveVelocity: -1
            Control.ScrollIndicator.vertical: Control.ScrollIndicator {}
            Accessible.role: Accessible.List
            Accessible.name: root.accessibleLabel
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    root.popup.close()
                    root.forceActiveFocus()
                    return
                }
                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true
                    root.pick(listView.currentIndex)
                }
            }
            highlight: Rectangle {
                width: listView.width
                radius: Utils.getSizeWithScreenRatio(15)
                color: DefaultStyle.main2_200
            }
            delegate: Item {
                id: row
                width: listView.width
                height: root.height
                readonly property var element: typeof modelData !== "undefined" ? modelData : model["$modelData"]
                readonly property bool fromArray: typeof modelData !== "undefined"
                readonly property string valueText: {
                    if (element === undefined || element === null)
                        return ""
                    if (fromArray) {
                        if (root.textRole !== "")
                            return element[root.textRole] ?? ""
                        if (typeof element === "object" && element.text)
                            return element.text
                        return String(element)
                    }
                    return root.textRole !== "" ? (element[root.textRole] ?? "") : String(element)
                }
                readonly property string image: fromArray && element && typeof element === "object" && element.img ? element.img : ""
                readonly property string flag: root.flagRole !== "" && element ? (element[root.flagRole] ?? "") : ""

                Accessible.role: Accessible.MenuItem
                Accessible.name: valueText
                Accessible.onPressAction: root.pick(index)

                Rectangle {
                    anchors.fill: parent
                    visible: rowPointer.containsMouse
                    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusSm)
                    color: DefaultStyle.surfaceHover
                }
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    EffectImage {
                        visible: row.image !== ""
                        Layout.leftMargin: Utils.getSizeWithScreenRatio(10)
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                        imageSource: row.image
                    }
                    Text {
                        visible: root.flagRole !== ""
                        Layout.leftMargin: row.image !== "" ? 0 : Utils.getSizeWithScreenRatio(5)
                        text: row.flag
                        color: DefaultStyle.textIvory
                        font.family: DefaultStyle.flagFont
                        font.pixelSize: root.pixelSize
                        font.weight: root.weight
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.leftMargin: row.image !== "" ? 0 : root.flagRole !== "" ? Utils.getSizeWithScreenRatio(5) : Utils.getSizeWithScreenRatio(16)
                        Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
                        text: row.valueText
                        color: DefaultStyle.textIvory
                        font.family: DefaultStyle.defaultFont
                        font.pixelSize: Utils.getSizeWithScreenRatio(14)
                        font.weight: Font.Normal
                        maximumLineCount: 1
                        elide: Quick.Text.ElideRight
                    }
                }
                MouseArea {
                    id: rowPointer
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.pick(index)
                }
            }
        }

        background: Item {
            Rectangle {
                id: popupBackground
                anchors.fill: parent
                color: DefaultStyle.surfaceCard
                border.color: DefaultStyle.borderDefault
                border.width: 1
                radius: Utils.getSizeWithScreenRatio(8)
            }
            DropShadow {
                anchors.fill: popupBackground
                source: popupBackground
                color: DefaultStyle.grey_1000
                radius: 4
                samples: 9
                opacity: 0.1
            }
        }
    }
}
