import QtQuick
import QtTest
import Tavrel

TestCase {
    name: "FileViewStyle"

    function cleanup() {
        DefaultStyle.dp = 0.98
    }

    function test_scaled_data() {
        return [
            { tag: "0.98", dp: 0.98, radius: 5, name: 7, download: 8, text: 9 },
            { tag: "5:4", dp: 0.8325, radius: 4, name: 6, download: 7, text: 7 }
        ]
    }
    function test_scaled(data) {
        DefaultStyle.dp = data.dp
        compare(FileViewStyle.extension.radius, data.radius)
        compare(FileViewStyle.name.pointSize, data.name)
        compare(FileViewStyle.download.pointSize, data.download)
        compare(FileViewStyle.extension.text.pointSize, data.text)
    }

    function test_values() {
        compare(FileViewStyle.extension.background.color, "#000000")
        compare(FileViewStyle.extension.icon, "image://internal/file.svg")
        compare(FileViewStyle.thumbnailVideoIcon.icon, "image://internal/play-fill.svg")
        compare(FileViewStyle.animation.duration, 300)
        compare(FileViewStyle.sectionName, "FileView")
    }
}
