import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Pages through slides one at a time with a row of dots under them and a lime marker that glides
// to the dot of the shown slide; a new slide comes in from the side of the move while fading in.
ColumnLayout {
    id: root

    required property list<Item> itemsList
    // Given apart from the slides: a repeater that makes them is itself one of the stack's children.
    required property int itemsCount
    property int currentIndex: carouselStackLayout.currentIndex
    property var currentItem: dotRepeater.count > 0 ? dotRepeater.itemAt(currentIndex) : null

    function translated(key: string, english: string): string {
        const text = qsTr(key)
        return text === key ? english : text
    }
    function goToSlide(index: int): void {
        carouselStackLayout.previousIndex = carouselStackLayout.currentIndex
        carouselStackLayout.currentIndex = index
    }

    spacing: Utils.getSizeWithScreenRatio(61)

    // One animation object per move, kept by the carousel.
    Component {
        id: slideIn
        ParallelAnimation {
            id: animation
            property Item slide
            property bool mirrored: false
            NumberAnimation {
                target: animation.slide
                property: "opacity"
                from: 0
                to: 1
                duration: 300
                easing.type: Easing.Linear
            }
            NumberAnimation {
                target: animation.slide
                property: "x"
                from: (animation.mirrored ? -1 : 1) * (animation.slide ? animation.slide.width : 0) / 3
                to: 0
                duration: 300
                easing.type: Easing.OutCubic
            }
        }
    }

    StackLayout {
        id: carouselStackLayout
        objectName: "stack"
        property int previousIndex: currentIndex
        children: root.itemsList
        currentIndex: 0
        Layout.fillWidth: true
        onCurrentIndexChanged: {
            const slide = children[currentIndex]
            if (slide) {
                const animation = slideIn.createObject(root, {
                                                           "slide": slide,
                                                           "mirrored": previousIndex > currentIndex
                                                       })
                animation.start()
            }
            root.currentIndex = currentIndex
        }
    }

    Item {
        objectName: "dotRow"
        Layout.fillWidth: true
        Layout.preferredHeight: 0
        Rectangle {
            id: marker
            objectName: "marker"
            width: Utils.getSizeWithScreenRatio(13)
            height: Utils.getSizeWithScreenRatio(8)
            radius: Utils.getSizeWithScreenRatio(30)
            color: DefaultStyle.main1_500_main
            z: 1
            x: root.currentItem ? root.currentItem.x + root.currentItem.width / 2 - width / 2 : 0
            Behavior on x {
                NumberAnimation {
                    duration: 100
                }
            }
        }
        RowLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: Utils.getSizeWithScreenRatio(7.5)
            Repeater {
                id: dotRepeater
                model: root.itemsCount
                delegate: Button {
                    required property int index
                    objectName: "dot" + index
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(8)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(8)
                    topPadding: 0
                    bottomPadding: 0
                    leftPadding: 0
                    rightPadding: 0
                    background: Rectangle {
                        anchors.fill: parent
                        color: DefaultStyle.main2_200
                        radius: Utils.getSizeWithScreenRatio(30)
                    }
                    onClicked: root.goToSlide(index)
                    Accessible.name: root.translated("carousel_page_accessible_name", "Page %1 of %2").arg(index + 1).arg(root.itemsCount)
                    Accessible.checkable: true
                    Accessible.checked: index === root.currentIndex
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }
}
