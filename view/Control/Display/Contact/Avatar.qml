import QtQuick
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The round picture of a person, an account or a call party: the picture when one is known,
// else the initials, else a person or conference glyph; a presence or registration dot, a
// security ring with its badge, and a soft shadow. The host gives a square size. A picture
// shows only when it names a file of the avatars folder; any other URI shows the initials and
// is never fetched.
Loader {
    id: root

    property var account: null
    property var contact: null
    property var call: null
    property bool isConference: false
    property bool shadowEnabled: true
    property bool displayPresence: true

    readonly property var accountCore: account && account.core ? account.core : null
    readonly property var contactCore: contact && contact.core ? contact.core : null
    readonly property var callCore: call && call.core ? call.core : null

    property string _address: accountCore ? (accountCore.identityAddress || "")
                                          : callCore ? (callCore.remoteAddress || "")
                                          : contactCore ? (contactCore.defaultAddress || "") : ""
    // The name and picture the party gives itself: a look-up by address (a round trip to the
    // engine, following every contact change) only for a party that brings none, so that a
    // list of contacts starts none. A contact being made has no full name until it is saved:
    // the names typed so far stand in. No address, no look-up: its answer would be the
    // withheld caller's "Private number".
    // The typed names are joined only for a contact without a full name: the join is an array
    // made in every row otherwise, again for each contact the row shows.
    readonly property string ownName: (accountCore && accountCore.displayName)
                                      || (contactCore && (contactCore.fullName
                                                          || [contactCore.givenName || "", contactCore.familyName || ""].join(" ").trim()))
                                      || ""
    property var displayNameObj: ownName === "" && _address !== "" ? UtilsCpp.getDisplayName(_address) : null
    property string displayNameVal: ownName || (displayNameObj && displayNameObj.value ? String(displayNameObj.value) : "")
    property var avatarObj: accountCore || contactCore ? null : UtilsCpp.findAvatarByAddress(_address)
    readonly property string computedAvatarUri: avatarObj && avatarObj.value ? String(avatarObj.value) : ""
    // The picture the given party offers, before the avatars-folder check.
    readonly property string offeredPictureUri: accountCore ? (accountCore.pictureUri || "")
                                                : contactCore ? (contactCore.pictureUri || "") : computedAvatarUri
    readonly property string pictureSource: UtilsCpp.avatarPictureSource(offeredPictureUri)
    property bool haveAvatar: pictureSource !== ""

    // Whether a host reads friendSecurityLevel (a participant's verified ring): the avatar itself
    // draws only the address's level. A host that does not (a contact list's rows) asks the
    // engine for one level, not two, each time a row is made or rebound.
    property bool friendSecurityLevelWanted: true
    // A party without an address (a history row, a name alone) has no device to trust: no
    // request to the engine for it, two per row in a long list otherwise.
    property var friendSecurityLevelObj: friendSecurityLevelWanted && _address !== "" ? UtilsCpp.getFriendSecurityLevel(_address) : null
    property var friendSecurityLevel: friendSecurityLevelObj ? friendSecurityLevelObj.value : TavrelEnums.SecurityLevel.None
    property var securityLevelObj: _address !== "" ? UtilsCpp.getFriendAddressSecurityLevel(_address) : null
    property var securityLevel: securityLevelObj ? securityLevelObj.value : TavrelEnums.SecurityLevel.None
    property bool secured: callCore && callCore.encryption === TavrelEnums.MediaEncryption.Zrtp
                           ? !!callCore.tokenVerified
                           : contactCore ? (contactCore.devices || []).length > 0
                                           && contactCore.verifiedDeviceCount === (contactCore.devices || []).length
                                         : false
    property bool securityBreach: securityLevel === TavrelEnums.SecurityLevel.Unsafe
    // Off for a name that is no number to hide (a meeting's subject).
    property bool maskIdentity: SettingsCpp.privacyMode

    // A registered line while do-not-disturb is on turns callers away: its dot is the
    // do-not-disturb presence's, whatever presence it publishes; a green dot would say the agent
    // can be reached beside a header that says "Do not disturb".
    readonly property bool accountDnd: accountCore !== null && accountCore.registrationState === TavrelEnums.RegistrationState.Ok
                                       && SettingsCpp.dnd === true
    readonly property color presenceColor: accountCore
                                           ? (accountCore.registrationState !== TavrelEnums.RegistrationState.Ok
                                              ? accountCore.registrationColor
                                              : accountDnd ? UtilsCpp.getPresenceColor(TavrelEnums.Presence.DoNotDisturb)
                                                           : accountCore.presenceColor)
                                           : contactCore && contactCore.presenceColor ? contactCore.presenceColor : "transparent"
    readonly property url presenceSource: accountCore
                                          ? (accountCore.registrationState !== TavrelEnums.RegistrationState.Ok
                                             ? accountCore.registrationIcon
                                             : accountDnd ? UtilsCpp.getPresenceIcon(TavrelEnums.Presence.DoNotDisturb)
                                                          : accountCore.presenceIcon)
                                          : contactCore ? contactCore.presenceIcon : ""

    // The letters for a name, or "" when the glyph stands alone: a conference, or a name made
    // only of number characters (decided on the unmasked text; the letters on the masked one).
    // A withheld party (and a line without name or number) is presented as "Private number":
    // the glyph, not "PN".
    function initialsForName(name: var): string {
        const text = String(name ?? "").trim()
        if (isConference || /^[+0-9() .\-\/*#•●xX]+$/.test(text)
                || text === qsTranslate("RemotePartyFormatter", "Private number"))
            return ""
        // Out of privacy mode the mask gives the text back: no call for it in every row.
        return UtilsCpp.getInitials(maskIdentity ? UtilsCpp.maskPhone(text, true) : text)
    }

    // The software scene graph draws no shader effect: there the shadows are left out and the
    // picture shows square, rather than the face not showing at all.
    readonly property bool effectsDrawn: GraphicsInfo.api !== GraphicsInfo.Software
    // The layers' shadow, read only where one is drawn (see LayerShadow.qml). The avatar owns
    // the document and it goes with the avatar: made without a parent, it was the script
    // engine's, destroyed at the engine's end while the avatars of a window not yet deleted lived
    // (a notification closed just before), and its going woke their layers' bindings in the
    // dying engine.
    readonly property Component layerShadow: shadowEnabled && effectsDrawn
        ? Qt.createComponent("qrc:/qt/qml/Tavrel/view/Control/Display/Effect/LayerShadow.qml",
                             Component.PreferSynchronous, root) : null

    asynchronous: true
    sourceComponent: Component {
        Item {
            id: stack

            objectName: "avatarContent"
            anchors.fill: parent

            Item {
                id: face

                anchors.fill: parent
                layer.enabled: root.shadowEnabled && root.effectsDrawn
                layer.effect: root.layerShadow

                Loader {
                    id: pictureLoader

                    objectName: "avatarPicturePage"
                    anchors.fill: parent
                    // Hidden while empty, as the loaders below: a shown item, empty or not, is a
                    // node the software scene graph walks at every frame.
                    visible: active
                    active: root.haveAvatar
                    sourceComponent: Item {
                        Image {
                            id: picture

                            objectName: "avatarPicture"
                            anchors.fill: parent
                            visible: !root.effectsDrawn
                            layer.enabled: root.effectsDrawn
                            // Decoded off the GUI thread, at the drawn size only: no picture is
                            // read before the avatar has its size, nor at its full size.
                            asynchronous: true
                            source: width > 0 && height > 0 ? root.pictureSource : ""
                            sourceSize.width: Math.ceil(width)
                            sourceSize.height: Math.ceil(height)
                            fillMode: Image.PreserveAspectCrop
                            mipmap: true
                        }
                        ShaderEffect {
                            anchors.fill: parent
                            visible: root.effectsDrawn
                            property variant src: picture
                            property real edgeSoftness: 0.9
                            property real radius: width / 2
                            property real shadowSoftness: 0.5
                            property real shadowOffset: 0.01
                            fragmentShader: "qrc:/data/shaders/roundEffect.frag.qsb"
                        }
                    }
                }
                Item {
                    id: initialsPage

                    objectName: "avatarInitialsPage"
                    anchors.fill: parent
                    visible: !root.haveAvatar

                    property string initials: root.initialsForName(root.displayNameVal)

                    Rectangle {
                        id: disc

                        objectName: "avatarDisc"
                        anchors.centerIn: parent
                        height: parent.height
                        width: height
                        radius: width / 2
                        color: DefaultStyle.main2_200
                        // A layer of its own per avatar: only for the hosts that want the shadow
                        // (a list's rows ask none, and each layer is a drawing pass in every frame).
                        layer.enabled: root.shadowEnabled && root.effectsDrawn
                        layer.effect: root.layerShadow

                        Text {
                            objectName: "avatarInitials"
                            anchors.fill: parent
                            widthFromText: false
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.NoWrap
                            elide: Text.ElideNone
                            // The letters come from a name: plain text, never markup.
                            textFormat: Text.PlainText
                            identityText: initialsPage.initials
                            font.pixelSize: Math.max(1, Math.floor(disc.height * 36 / 120))
                            font.weight: Typography.h4.weight
                            font.capitalization: Font.AllUppercase
                        }
                        // The glyph is made only while it shows: most parties have letters,
                        // and its icon is a handful of objects in every row of a list.
                        Loader {
                            objectName: "avatarGlyph"
                            anchors.centerIn: parent
                            width: stack.width / 2
                            height: width
                            active: initialsPage.initials === "" || initialsPage.initials.startsWith("+")
                            visible: active
                            sourceComponent: Component {
                                EffectImage {
                                    imageSource: root.isConference ? AppIcons.videoconference : AppIcons.profile
                                    colorizationColor: DefaultStyle.main2_600
                                }
                            }
                        }
                    }
                    Connections {
                        target: root.callCore
                        ignoreUnknownSignals: true

                        // From then on the call's own name feeds the letters.
                        function onRemoteNameChanged(): void {
                            initialsPage.initials = Qt.binding(() => root.initialsForName(root.callCore ? root.callCore.remoteName : ""))
                        }
                    }
                }
            }
            // The ring and its badge, and the presence dot, are made only for the parties that
            // show them: most rows of a long list show neither.
            Loader {
                anchors.fill: parent
                visible: active
                active: root.secured || root.securityBreach
                sourceComponent: Rectangle {
                    objectName: "avatarSecurityRing"
                    color: "transparent"
                    radius: stack.width / 2
                    border.width: Utils.getSizeWithScreenRatio(2)
                    border.color: root.secured ? DefaultStyle.info_500_main : DefaultStyle.danger_500_main

                    EffectImage {
                        objectName: "avatarSecurityBadge"
                        x: parent.width / 7
                        anchors.bottom: parent.bottom
                        width: parent.width / 4.5
                        height: width
                        imageSource: root.secured ? AppIcons.trusted : AppIcons.notTrusted
                    }
                }
            }
            // The application's presence icons are glyphs: tinted with the presence colour.
            Loader {
                anchors.right: parent.right
                anchors.rightMargin: stack.width / 15
                anchors.bottom: parent.bottom
                width: stack.width / 4.5
                height: width
                visible: active
                active: root.displayPresence && String(root.presenceSource) !== ""
                sourceComponent: EffectImage {
                    objectName: "avatarPresenceDot"
                    imageSource: root.presenceSource
                    colorizationColor: root.presenceColor

                    RotationAnimation on rotation {
                        running: root.accountCore !== null && root.accountCore.registrationState === TavrelEnums.RegistrationState.Progress
                        from: 0
                        to: 360
                        duration: 10000
                        loops: Animation.Infinite
                        direction: RotationAnimation.Clockwise
                    }
                }
            }
        }
    }
}
