pragma Singleton
import QtQuick
import QtQuick as Quick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The month headings of the meetings and recordings lists, made here rather than inside the lists'
// own documents: a ListView reuses its heading items, and hands a reused one its new month as a
// context property whenever the delegate's creation context, or one above it, has a property named
// "section" (as a document whose root is a ListView does); the heading's required property then
// keeps the month it was made with. Made from this singleton's context, a heading gets its month as
// a property each time. Drawn by Qt Quick's own text with the module's look: a singleton of the
// module that used the module's Text would make every document importing the module depend on
// itself through it (a cyclic dependency), and so would a second such singleton beside this one.
QtObject {
    component MonthHeading: Quick.Text {
        required property string section

        // Headings are children of the list's content item, as wide as the list.
        width: parent ? parent.width : 0
        height: visible ? Utils.getSizeWithScreenRatio(29) + topPadding + bottomPadding : 0
        topPadding: Utils.getSizeWithScreenRatio(24)
        bottomPadding: Utils.getSizeWithScreenRatio(16)
        wrapMode: Quick.Text.NoWrap
        elide: Quick.Text.ElideRight
        textFormat: Quick.Text.PlainText
        font.family: DefaultStyle.defaultFont
        text: UtilsCpp.capitalizeWords(section)
        color: DefaultStyle.main2_700
        font.pixelSize: Utils.getSizeWithScreenRatio(20)
        font.weight: Font.ExtraBold
    }

    readonly property Component meetingMonth: Component {
        MonthHeading {
            objectName: "meetingMonthHeading"
        }
    }
    // Hidden, with no height, while its list loads (a heading's parent is the list's content item,
    // whose parent is the list).
    readonly property Component recordMonth: Component {
        MonthHeading {
            objectName: "recordMonthHeading"
            visible: !(parent && parent.parent && parent.parent.loading === true)
        }
    }
}
