import QtQuick
import QtTest
import Tavrel

TestCase {
    name: "Typography"

    function cleanup() {
        DefaultStyle.dp = 0.98
    }

    // Sizes are scaled by the ratio, rounded half up; each role follows a change of the ratio.
    function test_roles_data() {
        return [
            { tag: "h1 0.98", role: "h1", dp: 0.98, size: 31, weight: Font.Bold },
            { tag: "h2 0.98", role: "h2", dp: 0.98, size: 25, weight: Font.Bold },
            { tag: "h2m 0.98", role: "h2m", dp: 0.98, size: 20, weight: Font.Bold },
            { tag: "h3 0.98", role: "h3", dp: 0.98, size: 20, weight: Font.DemiBold },
            { tag: "p4 0.98", role: "p4", dp: 0.98, size: 11, weight: Font.Medium },
            { tag: "eyebrow 0.98", role: "eyebrow", dp: 0.98, size: 11, weight: Font.DemiBold },
            { tag: "p1 0.98", role: "p1", dp: 0.98, size: 14, weight: Font.Normal },
            { tag: "p1s 0.98", role: "p1s", dp: 0.98, size: 13, weight: Font.Normal },
            { tag: "p2l 0.98", role: "p2l", dp: 0.98, size: 14, weight: Font.DemiBold },
            { tag: "b1 0.98", role: "b1", dp: 0.98, size: 15, weight: Font.DemiBold },
            { tag: "b3 0.98", role: "b3", dp: 0.98, size: 12, weight: Font.DemiBold },
            { tag: "emoji 0.98", role: "emoji", dp: 0.98, size: 55, weight: Font.Bold },
            { tag: "d1 5:4", role: "d1", dp: 0.8325, size: 7, weight: Font.DemiBold },
            { tag: "p1 5:4", role: "p1", dp: 0.8325, size: 12, weight: Font.Normal },
            { tag: "b1 5:4", role: "b1", dp: 0.8325, size: 12, weight: Font.DemiBold },
            { tag: "h3 5:4", role: "h3", dp: 0.8325, size: 17, weight: Font.DemiBold },
            { tag: "h1 5:4", role: "h1", dp: 0.8325, size: 27, weight: Font.Bold }
        ]
    }
    function test_roles(data) {
        DefaultStyle.dp = data.dp
        compare(Typography[data.role].pixelSize, data.size)
        compare(Typography[data.role].weight, data.weight)
    }

    function test_families() {
        compare(Typography.p1.family, "Geist")
        compare(Typography.monoDialer.family, "Geist Mono")
        compare(Typography.emoji.family, "Geist")
        compare(Typography.eyebrow.capitalization, Font.AllUppercase)
        compare(Typography.p4.capitalization, Font.MixedCase)
        verify(Typography.p1i.italic)
    }
}
