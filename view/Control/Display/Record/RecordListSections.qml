pragma Singleton
import QtQuick
import QtQuick as Quick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The recordings list's month heading, made here rather than inside the list's own document for
// the reason the meetings list's is (see MeetingListSections): a reused heading made in a document
// whose root is a ListView keeps the month it was made with. Hidden, with no height, while its
// list loads (a heading's parent is the list's content item, whose parent is the list).
QtObject {
    readonly property Component monthHeading: Component {
        Quick.Text {
            required property string section
            readonly property bool listLoading: parent && parent.parent ? parent.parent.loading === true : false

            objectName: "recordMonthHeading"
            visible: !listLoading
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
    }
}
