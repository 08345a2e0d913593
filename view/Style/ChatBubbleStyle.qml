pragma Singleton
import QtQuick
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Sizes of a message bubble of the conversation, scaled by the screen ratio once for every
// bubble: a list makes a bubble for every row that scrolls in.
QtObject {
    // Between the parts of a message, and between its texts and its footer.
    readonly property real gap: Utils.getSizeWithScreenRatio(5)
    readonly property real topPadding: Utils.getSizeWithScreenRatio(12)
    readonly property real bottomPadding: Utils.getSizeWithScreenRatio(6)
    readonly property real sidePadding: Utils.getSizeWithScreenRatio(18)
    readonly property real radius: Utils.getSizeWithScreenRatio(16)
    // Between the avatar and a group member's bubble.
    readonly property real avatarGap: Utils.getSizeWithScreenRatio(9)
    readonly property real footerSpacing: Utils.getSizeWithScreenRatio(7)
    // The options and reaction buttons beside the bubble.
    readonly property real actionsHeight: Utils.getSizeWithScreenRatio(30)
    readonly property real actionsWidth: 2 * actionsHeight + Utils.getSizeWithScreenRatio(7)
    readonly property real actionsMargin: Utils.getSizeWithScreenRatio(8)
    // How far the reactions bar goes up over the bubble's lower edge.
    readonly property real reactionsOverlap: Utils.getSizeWithScreenRatio(6)
    // How far a reply's bubble goes up under the preview of the message it answers.
    readonly property real replyOverlap: Utils.getSizeWithScreenRatio(20)
}
