pragma Singleton
import QtQuick
import QtQuick as Quick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The meetings list's month heading, made here rather than inside the list's own document: a
// ListView reuses its heading items, and hands a reused one its new month as a context property
// whenever the delegate's creation context, or one above it, has a property named "section" (as
// a document whose root is a ListView does); the heading's required property then keeps the
// month it was made with. Made from this singleton's context, the heading gets its month as a
// property each time. Drawn by Qt Quick's own text with the module's look: a singleton of the
// module that used the module's Text would make every document importing the module depend on
// itself through it (a cyclic dependency).
QtObject {
    readonly property Component monthHeading: Component {
        Quick.Text {
            required property string section

            objectName: "meetingMonthHeading"
            // Headings are children of the list's content item, as wide as the list.
            width: parent ? parent.width : 0
            height: Utils.getSizeWithScreenRatio(29) + topPadding + bottomPadding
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
    }
}
