import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The two lines that name one of the user's accounts: its display name over its line's number
// (its identity presented as a party when the platform gives none), both masked in privacy mode;
// a lone line sits in the middle.
ColumnLayout {
    id: root

    property var account: null
    readonly property var core: account && account.core ? account.core : null
    readonly property string topText: core ? (core.displayName || "") : ""
    // The signed-in line's own number, as the platform gives it, names the account's line; an
    // identity without digits alone would read "Private number".
    readonly property var lineDetails: typeof AppCpp !== "undefined" ? AppCpp.lineDetails : null
    readonly property string lineNumber: core && lineDetails && lineDetails.primaryNumberText !== undefined
                                         ? lineDetails.ownNumberOf(core.identityAddress) : ""
    readonly property string bottomText: lineNumber !== "" ? lineNumber
                                         : core && core.identityAddress ? (UtilsCpp.formatRemoteParty(core.identityAddress).primaryText || "") : ""
    readonly property string shownTop: UtilsCpp.maskPhone(topText, SettingsCpp.privacyMode)
    readonly property string shownBottom: UtilsCpp.maskPhone(bottomText, SettingsCpp.privacyMode)

    spacing: 0

    Text {
        objectName: "descriptionTopText"
        visible: root.shownTop !== ""
        Layout.fillWidth: true
        Layout.fillHeight: true
        identityText: root.shownTop
        maximumLineCount: 1
        wrapMode: Text.WrapAnywhere
        verticalAlignment: root.shownBottom !== "" ? Text.AlignBottom : Text.AlignVCenter
        color: DefaultStyle.textPrimary
        font.pixelSize: Typography.p1.pixelSize
        font.weight: Typography.p1.weight
    }
    Text {
        objectName: "descriptionBottomText"
        visible: root.shownBottom !== ""
        Layout.fillWidth: true
        Layout.fillHeight: true
        identityText: root.shownBottom
        maximumLineCount: 1
        wrapMode: Text.WrapAnywhere
        verticalAlignment: root.shownTop !== "" ? Text.AlignTop : Text.AlignVCenter
        color: DefaultStyle.textSecondary
        font.pixelSize: Utils.getSizeWithScreenRatio(12)
        font.weight: Font.Normal
    }
}
