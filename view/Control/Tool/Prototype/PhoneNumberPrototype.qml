import QtQuick
import SettingsCpp
import Tavrel

// Developer list: the countries with their flag.
ListView {
    id: root

    model: PhoneNumberProxy {}
    delegate: Item {
        id: row

        required property var modelData

        width: root.width
        height: 20

        Row {
            spacing: 8
            Text {
                text: row.modelData.flag
                font.family: SettingsCpp.emojiFont.family
            }
            Text {
                text: row.modelData.country
                font: Typography.p1
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: console.debug("[ProtoPhoneNumber] Phone number Select: " + [row.modelData.flag,
                                     row.modelData.nationalNumberLength, row.modelData.countryCallingCode,
                                     row.modelData.isoCountryCode, row.modelData.internationalCallPrefix,
                                     row.modelData.country].join(" / "))
        }
    }
}
