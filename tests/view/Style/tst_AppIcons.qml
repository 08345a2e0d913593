import QtQuick
import QtTest
import Tavrel

TestCase {
    name: "AppIcons"
    when: windowShown

    // Entries as native code reads them by name, and the two pictures that are PNG files.
    function test_catalogue_data() {
        return [
            { tag: "brand", name: "brandSymbolLime", url: "qrc:/data/image/brand/rururarezov-symbol-white.svg" },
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

    // The pictures load through the image provider and from the resources.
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

    // The product's own pictures, drawn here; every other picture is a drawing of the icon set.
    readonly property var brandPictures: ["logo", "welcomeLogo", "splashscreenLogo", "brandSymbolLime"]

    // The resource file behind an entry of the catalogue.
    function resourceOf(url: string): string {
        const internal = "image://internal/"
        return url.startsWith(internal) ? "qrc:/data/image/" + url.substring(internal.length) : url
    }

    // Every entry names a file of the resources (the provider would show its fallback and only
    // log), and no icon is a stand-in: no lettered box, no drawing of its own where the icon set
    // has the picture.
    function test_everyEntryDrawn() {
        const entries = []
        for (const name in AppIcons) {
            const url = AppIcons[name]
            if (typeof url === "string" && (url.startsWith("image://") || url.startsWith("qrc:/")))
                entries.push({ name: name, file: resourceOf(url) })
        }
        verify(entries.length > 100, "the catalogue is read")
        const answers = {}
        for (const entry of entries) {
            const request = new XMLHttpRequest()
            request.onreadystatechange = function () {
                if (request.readyState === XMLHttpRequest.DONE)
                    answers[entry.name] = request.responseText
            }
            request.open("GET", entry.file)
            request.send()
        }
        tryVerify(() => Object.keys(answers).length === entries.length, 10000)
        const faults = []
        for (const entry of entries) {
            const text = answers[entry.name]
            if (!text)
                faults.push(entry.name + ": no file " + entry.file)
            else if (!entry.file.endsWith(".svg"))
                continue
            else if (text.indexOf("<text") >= 0)
                faults.push(entry.name + ": a lettered stand-in")
            else if (brandPictures.indexOf(entry.name) < 0 && text.indexOf('viewBox="0 0 256 256"') < 0)
                faults.push(entry.name + ": not a drawing of the icon set")
        }
        compare(faults, [])
    }
}
