import QtQuick
import QtQuick.Layouts
import ConstantsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The black frame of the sign-in page: the About button top right, an empty title row and the
// centre area the page fills; the About dialog names the product, its version, licence and
// vendor.
Rectangle {
    id: mainItem

    property alias titleContent: titleRow.children
    property alias centerContent: centerArea.children
    // Made on its first opening: the sign-in page shows without it.
    property Dialog aboutDialog: null
    readonly property string aboutTitle: Utils.textOr(qsTr("help_about_title"), "help_about_title", "About %1").arg(applicationName)

    function openAbout(): void {
        if (!aboutDialog)
            aboutDialog = aboutDialogComponent.createObject(mainItem)
        aboutDialog.open()
    }

    component AboutLine: RowLayout {
        id: line

        property var imageSource
        property string title: ""
        property string text: ""
        property bool enableMouseArea: false

        signal contentClicked()

        spacing: Utils.getSizeWithScreenRatio(20)

        EffectImage {
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
            imageSource: line.imageSource
            colorizationColor: DefaultStyle.main2_900
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            Text {
                Layout.fillWidth: true
                identityText: line.title
                color: DefaultStyle.main2_600
                font.pixelSize: Typography.b2.pixelSize
                font.weight: Typography.b2.weight
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                id: valueText

                Layout.fillWidth: true
                identityText: line.text
                color: DefaultStyle.main2_500_main
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                horizontalAlignment: Text.AlignLeft
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                        event.accepted = true
                        line.contentClicked()
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    enabled: line.enableMouseArea
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: line.contentClicked()
                }
            }
        }
    }

    color: DefaultStyle.grey_0

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.topMargin: Utils.getSizeWithScreenRatio(20)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
            spacing: 0

            Item {
                Layout.fillWidth: true
            }
            BigButton {
                id: aboutButton

                objectName: "aboutButton"
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                // Wide enough for icon and text: the button's own width leaves its text no room
                // before it has a width.
                Layout.preferredWidth: Math.ceil(aboutMetrics.advanceWidth) + icon.width + spacing + leftPadding
                                       + rightPadding + Utils.getSizeWithScreenRatio(4)
                icon.source: AppIcons.info
                text: mainItem.aboutTitle
                textSize: Typography.p1.pixelSize
                textWeight: Typography.p1.weight
                textColor: DefaultStyle.main2_600
                style: ButtonStyle.noBackground
                Accessible.name: text
                onClicked: mainItem.openAbout()

                TextMetrics {
                    id: aboutMetrics

                    text: aboutButton.text
                    font.family: DefaultStyle.defaultFont
                    font.pixelSize: aboutButton.textSize
                    font.weight: Font.Bold
                }
            }
        }
        RowLayout {
            id: titleRow

            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.topMargin: Utils.getSizeWithScreenRatio(20)
            spacing: 0
        }
        Item {
            id: centerArea

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(36)
            Layout.alignment: Qt.AlignBottom
        }
    }

    Component {
        id: aboutDialogComponent

        Dialog {
            id: aboutDialog

            objectName: "aboutDialog"
            parent: mainItem
            width: Utils.getSizeWithScreenRatio(637)
            title: mainItem.aboutTitle
            bottomPadding: Utils.getSizeWithScreenRatio(10)
            Component.onCompleted: buttons = []
            content: RowLayout {
                width: parent ? parent.width : 0

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                    spacing: Utils.getSizeWithScreenRatio(17)

                    AboutLine {
                        Layout.fillWidth: true
                        imageSource: AppIcons.detective
                        title: Utils.textOr(qsTr("help_about_privacy_policy_title"), "help_about_privacy_policy_title", "Privacy Policy")
                        text: Utils.textOr(qsTr("help_about_privacy_policy_link"), "help_about_privacy_policy_link", "Visit our privacy policy")
                        enableMouseArea: true
                        onContentClicked: Qt.openUrlExternally(ConstantsCpp.PrivatePolicyUrl)
                    }
                    AboutLine {
                        Layout.fillWidth: true
                        imageSource: AppIcons.info
                        objectName: "aboutVersion"
                        title: Utils.textOr(qsTr("help_about_version_title"), "help_about_version_title", "Version")
                        text: applicationVersion
                    }
                    AboutLine {
                        Layout.fillWidth: true
                        imageSource: AppIcons.checkSquareOffset
                        title: Utils.textOr(qsTr("help_about_licence_title"), "help_about_licence_title", "Licence")
                        text: applicationLicence
                    }
                    AboutLine {
                        Layout.fillWidth: true
                        imageSource: AppIcons.copyright
                        title: Utils.textOr(qsTr("help_about_copyright_title"), "help_about_copyright_title", "Copyright")
                        text: applicationVendor
                    }
                    Item {
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(10)
                    }
                }
                MediumButton {
                    objectName: "aboutCloseButton"
                    Layout.alignment: Qt.AlignBottom | Qt.AlignRight
                    text: Utils.textOr(qsTr("close"), "close", "Close")
                    style: ButtonStyle.main
                    onClicked: aboutDialog.close()
                }
            }
        }
    }
}
