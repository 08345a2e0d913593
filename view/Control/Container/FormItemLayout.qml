import QtQuick
import QtQuick as Quick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// One field of a form: a label row (title with mandatory mark, help button, short indication)
// over the wrapped input, and a self-clearing error line under it. A new error scrolls the
// nearest scrollable ancestor to the field and goes to each wrapped control's accessible error
// (or accessible description).
FocusScope {
    id: root

    property alias contentItem: contentHolder.data
    property string label: ""
    property string labelIndication: ""
    property string tooltip: ""
    property bool mandatory: false
    property int errorTextTopMargin: 0
    property alias errorTextItem: errorText
    property alias errorMessage: errorText.text
    // Read by screens only: the error line shows whenever errorMessage is not empty.
    property bool enableErrorText: false
    property bool errorTextVisible: errorText.isVisible

    function clearErrorText(): void {
        errorText.clear()
    }
    function translated(key: string, english: string): string {
        const text = qsTr(key)
        return text === key ? english : text
    }
    // Every wrapped control learns the error: in its accessibleError when it has one, else in
    // its accessible description.
    function handErrorToContent(message: string): void {
        const children = contentHolder.children
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if ("accessibleError" in child)
                child.accessibleError = message
            else
                child.Accessible.description = message
        }
    }
    // Walks up to the first ancestor that has a contentItem property and, when it is a
    // flickable, moves its contentY just enough to show the whole form item.
    function scrollIntoView(): void {
        let current = root
        while (current.parent) {
            const candidate = current.parent
            const hasContentItem = "contentItem" in candidate
            if (hasContentItem && candidate.contentItem && typeof candidate.contentY === "number") {
                const top = root.mapToItem(candidate.contentItem, 0, 0).y
                if (candidate.contentY > top)
                    candidate.contentY = top
                else if (candidate.contentY + candidate.height < top + root.height)
                    candidate.contentY = top + root.height - candidate.height
            }
            current = candidate
            if (hasContentItem)
                return
        }
    }

    implicitHeight: layout.implicitHeight

    ColumnLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Utils.getSizeWithScreenRatio(5)

        RowLayout {
            objectName: "labelRow"
            Layout.fillWidth: true
            spacing: Utils.getSizeWithScreenRatio(8)
            Text {
                objectName: "title"
                visible: root.label !== ""
                text: root.label + (root.mandatory ? "*" : "")
                textFormat: Quick.Text.RichText
                verticalAlignment: Quick.Text.AlignVCenter
                wrapMode: Quick.Text.Wrap
                maximumLineCount: 1
                elide: Quick.Text.ElideRight
                font.pixelSize: Typography.p2.pixelSize
                font.weight: Typography.p2.weight
                color: contentHolder.activeFocus ? DefaultStyle.main2_900 : DefaultStyle.main2_600
            }
            Item {
                Layout.fillWidth: true
            }
            PopupButton {
                objectName: "helpButton"
                visible: root.tooltip !== ""
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(24)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                style: ButtonStyle.noBackground
                icon.source: AppIcons.info
                popUpTitle: root.translated("form_item_help_accessible_name", "Help about %1").arg(root.label)
                popup.contentItem: Text {
                    objectName: "helpText"
                    text: root.tooltip
                }
            }
            Text {
                objectName: "indication"
                Layout.preferredWidth: implicitWidth
                text: root.labelIndication
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Utils.getSizeWithScreenRatio(300)
            }
        }

        Item {
            objectName: "contentArea"
            Layout.fillWidth: true
            Layout.preferredHeight: childrenRect.height
            FocusScope {
                id: contentHolder
                objectName: "contentHolder"
                anchors.left: parent.left
                anchors.right: parent.right
                height: childrenRect.height
                focus: true
            }
            TemporaryText {
                id: errorText
                objectName: "errorText"
                anchors.top: contentHolder.bottom
                anchors.topMargin: root.errorTextTopMargin
                color: DefaultStyle.danger_500_main
                onTextChanged: {
                    root.handErrorToContent(errorText.text)
                    if (errorText.text !== "")
                        root.scrollIntoView()
                }
            }
        }
    }
}
