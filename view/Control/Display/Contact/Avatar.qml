import QtQuick
import SettingsCpp
import UtilsCpp
import Tavrel

// MINIMAL PLACEHOLDER of the contact displays' avatar, for the notification windows until the
// contact displays land: a disc with the initials of the (masked) name, the conference icon, or
// the profile icon for a name made of digits and dialling signs. No picture, presence or
// contact look-up; securityLevel stays None.
Item {
    id: root

    property var call: null
    property var contact: null
    property string displayNameVal: ""
    property bool isConference: false
    property bool secured: false
    // Taken for the video tiles and lists; the placeholder draws no presence, picture or
    // breach ring from them.
    property var account: null
    property string _address: ""
    property bool shadowEnabled: false
    property bool displayPresence: true
    property bool securityBreach: false
    readonly property int securityLevel: TavrelEnums.SecurityLevel.None

    // Off for a name that is no number to hide (a meeting's subject).
    property bool maskIdentity: SettingsCpp.privacyMode
    readonly property string maskedName: UtilsCpp.maskPhone(displayNameVal, maskIdentity)
    readonly property bool numberOnly: /^[0-9\s+().\-\/*#•●xX]*$/.test(displayNameVal)

    Rectangle {
        objectName: "avatarDisc"
        anchors.fill: parent
        radius: width / 2
        color: DefaultStyle.main2_200
        border.color: DefaultStyle.main1_500_main
        border.width: root.secured ? 2 : 0
    }
    Text {
        objectName: "avatarInitials"
        anchors.centerIn: parent
        visible: !root.isConference && !root.numberOnly
        text: UtilsCpp.getInitials(root.maskedName)
        color: DefaultStyle.main2_900
        font.pixelSize: Math.max(1, root.height / 3)
    }
    EffectImage {
        anchors.centerIn: parent
        width: root.width / 2
        height: root.height / 2
        visible: root.isConference || root.numberOnly
        imageSource: root.isConference ? AppIcons.videoconference : AppIcons.profile
        colorizationColor: DefaultStyle.main2_900
    }
}
