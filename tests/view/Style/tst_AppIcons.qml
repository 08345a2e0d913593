import QtQuick
import QtTest
import Tavrel

TestCase {
    name: "AppIcons"
    when: windowShown

    // Entries as native code reads them by name, and the two pictures that are PNG files.
    function test_catalogue_data() {
        return [
            { tag: "brand", name: "brandSymbolLime", url: "image://internal/brand/rururarezov-symbol-white.svg" },
            { tag: "eyeHide shows the open eye", name: "eyeHide", url: "image://internal/eye.svg" },
            { tag: "eyeShow shows the struck eye", name: "eyeShow", url: "image://internal/eye-slash.svg" },
            { tag: "avatar", name: "avatar", url: "image://internal/randomAvatar.png" },
            { tag: "qtLogo", name: "qtLogo", url: "image://internal/qt-logo.png" },
            { tag: "check", name: "check", url: "image://internal/check.svg" },
            { tag: "verticalDots", name: "verticalDots", url: "image://internal/dots-three-vertical.svg" },
            { tag: "endCall", name: "endCall", url: "image://internal/phone-disconnect.svg" },
            { tag: "presenceOnline", name: "presenceOnline", url: "image://internal/presence_online.svg" },
            { tag: "registrationError", name: "registrationError", url: "image://internal/registration_error.svg" },
            { tag: "logo", name: "logo", url: "image://internal/logo.svg" },
            { tag: "settings is a gear", name: "settings", url: "image://internal/gear.svg" },
            { tag: "adressBook spelling", name: "adressBook", url: "image://internal/address-book.svg" },
            { tag: "calendarPlus", name: "calendarPlus", url: "image://internal/calendar-plus.svg" }
        ]
    }
    function test_catalogue(data) {
        compare(AppIcons[data.name], data.url)
    }

    Image {
        id: image
        width: 32
        height: 32
        sourceSize: Qt.size(32, 32)
    }

    // The pictures load through the image provider.
    function test_load_data() {
        return [
            { tag: "check", url: AppIcons.check },
            { tag: "endCall", url: AppIcons.endCall },
            { tag: "avatar png", url: AppIcons.avatar },
            { tag: "brand", url: AppIcons.brandSymbolLime },
            { tag: "missing file shows the fallback", url: "image://internal/no-such-picture.svg" }
        ]
    }
    function test_load(data) {
        image.source = ""
        image.source = data.url
        tryCompare(image, "status", Image.Ready)
        verify(image.implicitWidth > 0)
    }
}
