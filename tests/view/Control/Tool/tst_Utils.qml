import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

TestCase {
    id: root
    name: "Utils"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 400
    height: 400

    function cleanup() {
        DefaultStyle.dp = 0.98
    }

    // Rounding half up, never 0 for a non-zero size, never a change of sign.
    function test_sizeWithScreenRatio_data() {
        return [
            { tag: "zero", dp: 0.98, size: 0, result: 0 },
            { tag: "zero text", dp: 0.98, size: "0", result: 0 },
            { tag: "small positive", dp: 0.98, size: 0.3, result: 1 },
            { tag: "small negative", dp: 0.98, size: -0.3, result: -1 },
            { tag: "0.4 at 0.8325", dp: 0.8325, size: 0.4, result: 1 },
            { tag: "-0.4 at 0.8325", dp: 0.8325, size: -0.4, result: -1 },
            { tag: "half", dp: 0.98, size: 0.5, result: 1 },
            { tag: "minus half", dp: 0.98, size: -0.5, result: -1 },
            { tag: "1", dp: 0.98, size: 1, result: 1 },
            { tag: "7.5", dp: 0.98, size: 7.5, result: 7 },
            { tag: "8", dp: 0.98, size: 8, result: 8 },
            { tag: "10", dp: 0.98, size: 10, result: 10 },
            { tag: "25", dp: 0.98, size: 25, result: 25 },
            { tag: "26", dp: 0.98, size: 26, result: 25 },
            { tag: "32", dp: 0.98, size: 32, result: 31 },
            { tag: "40", dp: 0.98, size: 40, result: 39 },
            { tag: "56", dp: 0.98, size: 56, result: 55 },
            { tag: "100", dp: 0.98, size: 100, result: 98 },
            { tag: "220", dp: 0.98, size: 220, result: 216 },
            { tag: "393", dp: 0.98, size: 393, result: 385 },
            { tag: "-25 halves towards +inf", dp: 0.98, size: -25, result: -24 },
            { tag: "12 at 0.888", dp: 0.888, size: 12, result: 11 },
            { tag: "20 at 0.888", dp: 0.888, size: 20, result: 18 },
            { tag: "56 at 5:4", dp: 0.8325, size: 56, result: 47 },
            { tag: "16 at 5:4", dp: 0.8325, size: 16, result: 13 },
            { tag: "24.5 exact half", dp: 1.0, size: 24.5, result: 25 },
            { tag: "-24.5 exact half", dp: 1.0, size: -24.5, result: -24 }
        ]
    }
    function test_sizeWithScreenRatio(data) {
        DefaultStyle.dp = data.dp
        compare(Utils.getSizeWithScreenRatio(data.size), data.result)
    }

    // A binding that scales follows a change of the ratio.
    property int scaled: Utils.getSizeWithScreenRatio(100)
    function test_sizeFollowsRatio() {
        DefaultStyle.dp = 0.98
        compare(scaled, 98)
        DefaultStyle.dp = 0.5
        compare(scaled, 50)
    }

    function test_formatSize_data() {
        return [
            { tag: "null", size: null, text: "0B" },
            { tag: "undefined", size: undefined, text: "0B" },
            { tag: "zero", size: 0, text: "0B" },
            { tag: "1023", size: 1023, text: "1023B" },
            { tag: "1024", size: 1024, text: "1KB" },
            { tag: "1536", size: 1536, text: "1.5KB" },
            { tag: "1234567", size: 1234567, text: "1.18MB" },
            { tag: "just under a GB", size: 1073741823, text: "1024MB" },
            { tag: "1024 TB", size: Math.pow(1024, 5), text: "1024TB" }
        ]
    }
    function test_formatSize(data) {
        compare(Utils.formatSize(data.size), data.text)
    }

    function test_formatElapsedTime_data() {
        return [
            { tag: "0", s: 0, text: "00:00" },
            { tag: "59", s: 59, text: "00:59" },
            { tag: "65", s: 65, text: "01:05" },
            { tag: "3600", s: 3600, text: "01:00:00" },
            { tag: "36000", s: 36000, text: "10:00:00" },
            { tag: "86399", s: 86399, text: "23:59:59" },
            { tag: "text input", s: "65.9", text: "01:05" },
            { tag: "one day", s: 86400, text: "1 days" },
            { tag: "604799", s: 604799, text: "6 days" },
            { tag: "two weeks", s: 1209600, text: "2 weeks" },
            { tag: "2591999", s: 2591999, text: "4 weeks" },
            { tag: "one month", s: 2592000, text: "1 months" },
            { tag: "one year", s: 31104000, text: "1 years" }
        ]
    }
    function test_formatElapsedTime(data) {
        compare(Utils.formatElapsedTime(data.s), data.text)
    }

    function test_formatDuration_data() {
        return [
            { tag: "0", s: 0, text: "" },
            { tag: "5", s: 5, text: "5 seconds" },
            { tag: "65", s: 65, text: "one minute, 5 seconds" },
            { tag: "90", s: 90, text: "one minute, 30 seconds" },
            { tag: "3661", s: 3661, text: "one hour, one minute, one second" },
            { tag: "36000", s: 36000, text: "10 hours" },
            { tag: "86399", s: 86399, text: "23 hours, 59 minutes, 59 seconds" },
            { tag: "86400", s: 86400, text: "one day" },
            { tag: "90061 drops the rest", s: 90061, text: "one day" },
            { tag: "two weeks", s: 1209600, text: "2 weeks" },
            { tag: "two years", s: 62208000, text: "2 years" }
        ]
    }
    function test_formatDuration(data) {
        compare(Utils.formatDuration(data.s), data.text)
    }

    function test_paths_data() {
        return [
            { tag: "file uri to path", fn: "getSystemPathFromUri", arg: "file:///home/a.wav", result: "/home/a.wav" },
            { tag: "file uri with host", fn: "getSystemPathFromUri", arg: "file://host/x", result: "host/x" },
            { tag: "qrc unchanged", fn: "getSystemPathFromUri", arg: "qrc:/x", result: "qrc:/x" },
            { tag: "web address unchanged", fn: "getSystemPathFromUri", arg: "https://example.org/a", result: "https://example.org/a" },
            { tag: "path to uri", fn: "getUriFromSystemPath", arg: "/home/a.wav", result: "file:///home/a.wav" },
            { tag: "uri kept", fn: "getUriFromSystemPath", arg: "file:///x", result: "file:///x" },
            { tag: "basename", fn: "basename", arg: "/a/b/c.txt", result: "c.txt" },
            { tag: "basename trailing slash", fn: "basename", arg: "/a/b/", result: "b" },
            { tag: "basename no slash", fn: "basename", arg: "c.txt", result: "c.txt" },
            { tag: "basename empty", fn: "basename", arg: "", result: "" },
            { tag: "dirname", fn: "dirname", arg: "/a/b/c.txt", result: "/a/b/" },
            { tag: "dirname no slash", fn: "dirname", arg: "c.txt", result: "" },
            { tag: "dirname missing", fn: "dirname", arg: undefined, result: "" },
            { tag: "extension", fn: "getExtension", arg: "a.tar.gz", result: "gz" },
            { tag: "no extension", fn: "getExtension", arg: "README", result: "" },
            { tag: "hidden file", fn: "getExtension", arg: ".profile", result: "profile" },
            { tag: "remove scheme", fn: "removeScheme", arg: "sip:alice@example.org", result: "alice@example.org" },
            { tag: "only first scheme", fn: "removeScheme", arg: "tel:123:45", result: "123:45" },
            { tag: "leading colon kept", fn: "removeScheme", arg: ":abc", result: ":abc" },
            { tag: "image uri", fn: "resolveImageUri", arg: "check.svg", result: "image://internal/check.svg" },
            { tag: "image uri empty", fn: "resolveImageUri", arg: "", result: "" },
            { tag: "dialog uri", fn: "buildCommonDialogUri", arg: "ConfirmDialog", result: "qrc:/ui/modules/Common/Dialog/ConfirmDialog.qml" },
            { tag: "tavrel dialog uri", fn: "buildTavrelDialogUri", arg: "X", result: "qrc:/ui/modules/Tavrel/Dialog/X.qml" },
            { tag: "app dialog uri", fn: "buildAppDialogUri", arg: "X", result: "qrc:/ui/views/App/Dialog/X.qml" }
        ]
    }
    function test_paths(data) {
        compare(Utils[data.fn](data.arg), data.result)
    }

    function test_texts_data() {
        return [
            { tag: "capitalize", fn: "capitalizeFirstLetter", arg: "hello", result: "Hello" },
            { tag: "snake to camel", fn: "snakeToCamel", arg: "call_history", result: "callHistory" },
            { tag: "escape quote", fn: "escapeQuotes", arg: "it's", result: "it\\'s" },
            { tag: "escaped quote kept", fn: "escapeQuotes", arg: "it\\'s", result: "it\\'s" },
            { tag: "two quotes", fn: "escapeQuotes", arg: "''", result: "\\'\\'" },
            { tag: "escape null", fn: "escapeQuotes", arg: null, result: "" },
            { tag: "html", fn: "unscapeHtml", arg: "<a href=\"x\">'&'</a>", result: "\u2063&lt;a href=&quot;x&quot;\u2063&gt;&#039;&amp;&#039;\u2063&lt;/a\u2063&gt;" },
            { tag: "decode utf-8", fn: "decode", arg: "caf%C3%A9%20ok", result: "café ok" },
            { tag: "decode ascii", fn: "decode", arg: "a%2Bb", result: "a+b" },
            { tag: "emoji one", fn: "codepointFromFilename", arg: "1f44d.svg", result: "\uD83D\uDC4D" },
            { tag: "emoji sequence", fn: "codepointFromFilename", arg: "1f468-200d-1f469.svg", result: "\uD83D\uDC68\u200D\uD83D\uDC69" },
            { tag: "emoji underscores", fn: "codepointFromFilename", arg: "1f468_200d_1f469.svg", result: "\uD83D\uDC68\u200D\uD83D\uDC69" },
            { tag: "print empty", fn: "printObject", arg: null, result: "Empty" },
            { tag: "print", fn: "printObject", arg: { "a": 1, "b": "x" }, result: "a: 1\nb: x\n" }
        ]
    }
    function test_texts(data) {
        compare(Utils[data.fn](data.arg), data.result)
    }

    function test_decodeErrors() {
        var raised = false
        try {
            Utils.decode("%C3%28")
        } catch (e) {
            raised = true
        }
        verify(raised, "invalid UTF-8 must throw")
        raised = false
        try {
            Utils.codepointFromFilename("zz.svg")
        } catch (e) {
            raised = true
        }
        verify(raised, "a part that is not hexadecimal must throw")
    }

    function test_startsWith() {
        verify(Utils.startsWith("abc", "ab"))
        verify(!Utils.startsWith("abc", "bc"))
        verify(Utils.startsWith("abc", null))
        verify(Utils.startsWith("abc", undefined))
    }

    function test_equalObject_data() {
        return [
            { tag: "same object", a: "self", b: "self", equal: true },
            { tag: "number and text", a: 1, b: "1", equal: true },
            { tag: "two empty maps", a: {}, b: {}, equal: false },
            { tag: "same members", a: { "id": "x", "n": 1 }, b: { "id": "x", "n": "1" }, equal: true },
            { tag: "value differs", a: { "id": "x" }, b: { "id": "y" }, equal: false },
            { tag: "b has more", a: { "id": "x" }, b: { "id": "x", "more": 2 }, equal: false },
            { tag: "map and text", a: { "id": "x" }, b: "x", equal: false },
            { tag: "null and map", a: null, b: { "id": "x" }, equal: false },
            { tag: "undefined and null", a: undefined, b: null, equal: true }
        ]
    }
    function test_equalObject(data) {
        var shared = { "k": 1 }
        var a = data.a === "self" ? shared : data.a
        var b = data.b === "self" ? shared : data.b
        compare(Utils.equalObject(a, b), data.equal)
    }

    // List models of the program are read through getAt.
    QtObject {
        id: listModel
        property int length: 3
        function getAt(i) {
            return ["a", "b", "c"][i]
        }
    }

    function test_collections() {
        compare(Utils.findIndex([1, 5, 7], function (v) { return v > 4 }), 1)
        compare(Utils.findIndex([1, 2], function (v) { return v > 4 }), -1)
        compare(Utils.findIndex(null, function () { return true }), -1)
        compare(Utils.findIndex({ "a": 1 }, function () { return true }), -1)
        compare(Utils.findIndex(listModel, function (v) { return v === "c" }), 2)
        var context = { "limit": 6 }
        compare(Utils.findIndex([1, 5, 7], function (v) { return v > this.limit }, context), 2)
        compare(Utils.find([1, 5, 7], function (v) { return v > 4 }), 5)
        compare(Utils.find({ "x": 1, "y": 9 }, function (v) { return v > 4 }), 9)
        compare(Utils.find([1], function () { return false }), null)
        verify(Utils.includes([1, 2, 3], "2"))
        verify(!Utils.includes([1, 2, 3], 1, 1))
        verify(Utils.includes([NaN], NaN))
        verify(Utils.includes({ "a": 4 }, 4))
        compare(Utils.ensureArray({ "a": 1, "b": 2 }), [1, 2])
        compare(Utils.extractProperties({ "a": 1, "b": 2, "c": 3 }, ["a", "c"]), { "a": 1, "c": 3 })
        compare(Utils.extractProperties({ "a": 1 }), {})
        compare(Utils.times(3, function (i) { return i * 2 }), [0, 2, 4])
        compare(Utils.times(-2, function (i) { return i }), [])
        verify(Utils.isInteger(3))
        verify(!Utils.isInteger(3.5))
        verify(!Utils.isInteger("3"))
        verify(Utils.isObject([]))
        verify(!Utils.isObject(null))
        verify(Utils.isString(new String("x")))
        verify(Utils.isArray([]))
        verify(Utils.isFunction(Utils.times))
        var message = ""
        try {
            Utils.assert(false, "broken")
        } catch (e) {
            message = e.message
        }
        compare(message, "Assert: broken")
    }

    function test_dates() {
        var date = new Date(2024, 1, 29, 3, 4, 5, 6)
        var time = new Date(2000, 0, 1, 13, 14, 15, 16)
        var built = Utils.buildDate(date, time)
        compare([built.getFullYear(), built.getMonth(), built.getDate(), built.getHours(), built.getMinutes(), built.getSeconds()],
                [2024, 1, 29, 13, 14, 15])
        verify(Utils.equalDate(date, new Date(2024, 1, 29, 23, 0, 0)))
        verify(!Utils.equalDate(date, new Date(2024, 1, 28, 3, 4, 5)))
        var utc = new Date(Date.UTC(2024, 5, 1, 10, 20, 30, 456))
        compare(Utils.fromUTC(utc).getTime(), Date.UTC(2024, 5, 1, 10, 20, 30, 0))
    }

    function test_random() {
        for (var i = 0; i < 200; ++i) {
            var colour = Utils.genRandomColor()
            verify(/^#[0-9a-f]{6}$/.test(colour), colour)
            var n = Utils.genRandomNumber(2, 3)
            verify(n >= 2 && n < 3)
            var m = Utils.genRandomNumberBetweenIntervals([[0, 1], [5, 6], [10, 11]])
            verify((m >= 0 && m < 1) || (m >= 5 && m < 6) || (m >= 10 && m < 11), String(m))
        }
        var single = Utils.genRandomNumberBetweenIntervals([[4, 5]])
        verify(single >= 4 && single < 5)
    }

    Item {
        id: box
        x: 10
        y: 20
        width: 50
        height: 30
        Item {
            id: inner
            Item {
                id: leaf
            }
        }
    }

    function test_geometry() {
        verify(Utils.pointIsInItem(root, box, Qt.point(10, 20)))
        verify(Utils.pointIsInItem(root, box, Qt.point(59, 49)))
        verify(!Utils.pointIsInItem(root, box, Qt.point(60, 30)))
        verify(!Utils.pointIsInItem(root, box, Qt.point(30, 50)))
        verify(Utils.isDescendant(leaf, box))
        verify(Utils.isDescendant(leaf, inner))
        verify(!Utils.isDescendant(box, box))
        verify(!Utils.isDescendant(box, leaf))
        compare(Utils.getTopParent(leaf, false), Utils.getTopParent(box, false))
        compare(Utils.getFirstFocusableItemInItem(null), undefined)
        compare(Utils.computeAvatarSize({ "width": 100, "height": 50 }, 60, 1), 50)
        compare(Utils.computeAvatarSize({ "width": 100, "height": 80 }, 60, 1), 60)
        compare(Utils.computeAvatarSize({ "width": 40, "height": 80 }, 60, 1), 40)
        verify(Utils.qmlTypeof(box, "QQuickItem"))
    }

    Flickable {
        id: view
        width: 100
        height: 100
        contentHeight: 1000
        y: 200
        Item {
            id: target
            y: 300
            width: 10
            height: 40
        }
    }

    function test_ensureVisibleY() {
        view.contentY = 0
        Utils.ensureVisibleY(target, view)
        compare(view.contentY, 240)
        view.contentY = 500
        Utils.ensureVisibleY(target, view)
        compare(view.contentY, 300)
        Utils.ensureVisibleY(target, view)
        compare(view.contentY, 300)
    }

    function test_updatePosition() {
        var list = { "currentIndex": 0, "currentItem": { "y": 300, "height": 40 }, "y": 0,
                     "itemAtIndex": function () { return null } }
        var scroll = { "height": 100, "contentY": 0 }
        Utils.updatePosition(scroll, list)
        compare(scroll.contentY, 240)
        list.currentItem = { "y": 20, "height": 40 }
        Utils.updatePosition(scroll, list)
        compare(scroll.contentY, 20)
        list.expanded = false
        Utils.updatePosition(scroll, list)
        compare(scroll.contentY, 0)
        var flat = { "height": 0, "contentY": 70 }
        Utils.updatePosition(flat, list)
        compare(flat.contentY, 70)
    }

    Item {
        id: chain
        activeFocusOnTab: true
        width: 1
        height: 1
        Item {
            id: chainA
            activeFocusOnTab: true
            width: 1
            height: 1
        }
        Item {
            id: chainB
            activeFocusOnTab: true
            width: 1
            height: 1
        }
    }
    Item {
        id: after
        activeFocusOnTab: true
        width: 1
        height: 1
    }

    function test_focusChain() {
        chain.forceActiveFocus()
        compare(Utils.getFirstFocusableItemInItem(chain), chainA)
        compare(Utils.getLastFocusableItemInItem(chain), chainB)
    }

    function test_objects() {
        var made = Utils.createObject("import QtQuick; Item { property int n: 1 }", root,
                                      { "isString": true, "properties": { "n": 7 } })
        compare(made.n, 7)
        made.destroy()
        compare(Utils.createObject("qrc:/no/such/File.qml", root, {}), undefined)
        var fired = false
        var timer = Utils.setTimeout(root, 10, function () { fired = true })
        tryVerify(function () { return fired })
        verify(timer !== null)
        Utils.clearTimeout(timer)
        verify(!Utils.runOnWindows())
    }
}
