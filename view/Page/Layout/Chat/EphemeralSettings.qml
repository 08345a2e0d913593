import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// How long the messages of one conversation live, or off. The choice is written to the
// conversation only on Back, and only when it differs; closing the panel otherwise drops it.
ColumnLayout {
    id: root

    property var chatGui: null
    // Follows the conversation until the user picks a choice.
    property int selectedLifetime: chatGui && chatGui.core ? chatGui.core.ephemeralLifetime : 0
    property var model: []

    signal done()

    function choices(): var {
        const list = [
            { "title": Utils.textOr(qsTr("one_minute"), "one_minute", "1 minute"), "lifetime": 60 },
            { "title": Utils.textOr(qsTr("one_hour"), "one_hour", "1 hour"), "lifetime": 3600 },
            { "title": Utils.textOr(qsTr("one_day"), "one_day", "1 day"), "lifetime": 86400 },
            { "title": Utils.textOr(qsTr("one_week"), "one_week", "1 week"), "lifetime": 7 * 86400 },
            { "title": Utils.textOr(qsTr("disabled"), "disabled", "Disabled"), "lifetime": 0 }
        ]
        // A lifetime set elsewhere is shown, checked and not choosable again.
        if (!list.some(choice => choice.lifetime === selectedLifetime))
            list.push({ "title": Utils.textOr(qsTr("custom"), "custom", "Custom: ") + UtilsCpp.getEphemeralFormatedTime(selectedLifetime),
                        "lifetime": selectedLifetime, "disabled": true })
        return list
    }
    function goBack(): void {
        if (chatGui && chatGui.core && chatGui.core.ephemeralLifetime !== selectedLifetime)
            chatGui.core.ephemeralLifetime = selectedLifetime
        done()
    }

    spacing: Utils.getSizeWithScreenRatio(5)
    Component.onCompleted: model = choices()

    RowLayout {
        Layout.fillWidth: true
        spacing: Utils.getSizeWithScreenRatio(5)

        BigButton {
            objectName: "ephemeralBackButton"
            style: ButtonStyle.noBackground
            icon.source: AppIcons.leftArrow
            Accessible.name: Utils.textOr(qsTr("panel_back_accessible_name"), "panel_back_accessible_name", "Back")
            onClicked: root.goBack()
        }
        Text {
            Layout.fillWidth: true
            text: Utils.textOr(qsTr("title"), "title", "Ephemeral messages")
            color: DefaultStyle.main2_600
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            font: Typography.h4
            Accessible.role: Accessible.Heading
        }
    }
    EffectImage {
        Layout.fillWidth: true
        Layout.preferredWidth: Utils.getSizeWithScreenRatio(130)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(112)
        Layout.topMargin: Utils.getSizeWithScreenRatio(31)
        Layout.alignment: Qt.AlignHCenter
        imageSource: AppIcons.ephemeralSettings
        fillMode: Image.PreserveAspectFit
    }
    Text {
        Layout.fillWidth: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(31)
        Layout.leftMargin: Utils.getSizeWithScreenRatio(15)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(15)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: Utils.textOr(qsTr("explanations"), "explanations",
                           "By enabling ephemeral messages in this chat, messages sent will be automatically deleted after the defined period.")
        font: Typography.p1
        color: DefaultStyle.main2_600
    }
    RoundedPane {
        Layout.fillWidth: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(31)
        Layout.leftMargin: Utils.getSizeWithScreenRatio(15)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(15)
        backgroundColor: DefaultStyle.grey_100

        contentItem: ColumnLayout {
            spacing: 0

            Repeater {
                model: root.model

                delegate: ColumnLayout {
                    id: choiceItem

                    required property var modelData
                    readonly property bool dimmed: modelData.disabled === true

                    Layout.fillWidth: true
                    Layout.leftMargin: Utils.getSizeWithScreenRatio(8)
                    spacing: 0

                    RadioButton {
                        id: radio

                        objectName: "ephemeralLifetimeRadioButton"
                        Layout.fillWidth: true
                        color: DefaultStyle.main1_500_main
                        spacing: Utils.getSizeWithScreenRatio(8)
                        enabled: !choiceItem.dimmed
                        opacity: choiceItem.dimmed ? 0.5 : 1
                        autoExclusive: false
                        checked: choiceItem.modelData.lifetime === root.selectedLifetime
                        text: choiceItem.modelData.title
                        Accessible.name: choiceItem.modelData.title
                        contentItem: Text {
                            leftPadding: Utils.getSizeWithScreenRatio(20)
                            verticalAlignment: Text.AlignVCenter
                            text: choiceItem.modelData.title
                            color: DefaultStyle.main2_600
                            font: Typography.p1
                            maximumLineCount: 1
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                        }
                        onClicked: {
                            root.selectedLifetime = choiceItem.modelData.lifetime
                            // A click toggles the box itself: the choice decides again.
                            checked = Qt.binding(() => choiceItem.modelData.lifetime === root.selectedLifetime)
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: DefaultStyle.main2_200
                    }
                }
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
