.pragma library
.import QtQuick 2.15 as QtQuick
.import Tavrel 1.0 as Tavrel

// Shared helpers of the module: screen scaling, item and focus walks, scrolling, dynamic objects,
// paths and value helpers. Stateless; one instance serves every importer.

var SCHEME_REGEX = new RegExp("^[^:]+:")

// ---------------------------------------------------------------- Sizes and geometry

// The style singleton, looked up once for this engine (a library's instance is the engine's):
// each lookup through the module's namespace made two objects for the collector, and a row
// of a list asks for some thirty sizes as it is made.
var style = null

// A design size scaled by the screen ratio, rounded half upwards; a non-zero size never
// vanishes nor changes sign. Reads the ratio at every call, so bindings follow it.
function getSizeWithScreenRatio(size) {
    if (size == 0)
        return 0
    if (style === null)
        style = Tavrel.DefaultStyle
    var scaled = Math.round(size * style.dp)
    return size > 0 ? Math.max(scaled, 1) : Math.min(scaled, -1)
}

function computeAvatarSize(container, maxSize, ratio) {
    var height = container.height * ratio
    var width = container.width * ratio
    var size = height > 0 && height < maxSize ? height : maxSize
    return Math.min(size, width)
}

// Left and top edges are inside, right and bottom edges are outside.
function pointIsInItem(source, target, point) {
    var p = source.mapToItem(target.parent, point.x, point.y)
    return p.x >= target.x && p.y >= target.y && p.x < target.x + target.width && p.y < target.y + target.height
}

function ensureVisibleY(item, view) {
    var p = item.mapToItem(view, 0, 0)
    if (p.y < 0)
        view.contentY += p.y
    else if (p.y + item.height > view.height)
        view.contentY = p.y + view.contentY + item.height - view.height
}

function updatePosition(scrollItem, list) {
    if (scrollItem.height == 0)
        return
    var item = list.itemAtIndex(list.currentIndex)
    if (!item)
        item = list.currentItem
    var top = 0
    var bottom = 0
    if (item && (list.expanded === undefined || list.expanded)) {
        top = item.y
        if (list !== scrollItem)
            top += list.y
        if (list.headerHeight)
            top += list.headerHeight
        bottom = top + item.height
    }
    if (item) {
        if (top < scrollItem.contentY)
            scrollItem.contentY = top
        else if (bottom > scrollItem.contentY + scrollItem.height)
            scrollItem.contentY = bottom - scrollItem.height
    }
}

// ---------------------------------------------------------------- Focus and item tree

function isDescendant(child, parent) {
    if (!child)
        return false
    var item = child.parent
    while (item) {
        if (item === parent)
            return true
        item = item.parent
    }
    return false
}

function getTopParent(object, useFakeParent) {
    if (!object)
        return null
    var step = function (o) {
        return useFakeParent && o.$parent ? o.$parent : o.parent
    }
    var top = step(object)
    if (!top)
        return null
    var next = step(top)
    while (next) {
        top = next
        next = step(top)
    }
    return top
}

function getFirstFocusableItemInItem(item) {
    if (!item)
        return undefined
    var next = item.nextItemInFocusChain(true)
    return next && isDescendant(next, item) ? next : undefined
}

function getLastFocusableItemInItem(item) {
    if (!item)
        return undefined
    var next = item.nextItemInFocusChain(true)
    if (!next || !isDescendant(next, item))
        return undefined
    var current
    do {
        current = next
        next = current.nextItemInFocusChain(true)
    } while (next && isDescendant(next, item) && next.visible && next !== current)
    return current
}

function qmlTypeof(object, className) {
    var text = String(object)
    return text.indexOf(className + "(") === 0 || text.indexOf(className + "_QML") === 0
}

// ---------------------------------------------------------------- Objects, windows and timers

function createObject(source, parent, options) {
    if (options && options.isString) {
        var made = Qt.createQmlObject(source, parent)
        var props = options.properties || {}
        for (var key in props)
            made[key] = props[key]
        return made
    }
    var component = Qt.createComponent(source)
    if (component.status !== QtQuick.Component.Ready) {
        console.debug("Component not ready.")
        if (component.status === QtQuick.Component.Error)
            console.debug("Error: " + component.errorString())
        return undefined
    }
    var object = component.createObject(parent, (options && options.properties) || {})
    if (!object)
        console.debug("Error: unable to create dynamic object.")
    return object
}

function openWindow(window, parent, options, fullscreen) {
    var object = createObject(window, parent, options)
    if (!object)
        return undefined
    object.closing.connect(object.destroy)
    if (options && options.exitHandler)
        object.exitStatus.connect(options.exitHandler.bind(parent))
    if (runOnWindows()) {
        object.show()
        if (fullscreen)
            object.showFullScreen()
    } else if (fullscreen) {
        object.showFullScreen()
    } else {
        object.show()
    }
    return object
}

// The timer lives on after it fires, until clearTimeout or the destruction of its parent.
function setTimeout(parent, delay, cb) {
    var timer = Qt.createQmlObject("import QtQml 2.2; Timer { }", parent)
    timer.interval = delay
    timer.repeat = false
    timer.triggered.connect(cb)
    timer.start()
    return timer
}

function clearTimeout(timer) {
    timer.stop()
    timer.destroy()
}

function infoDialog(window, message) {
    window.attachVirtualWindow(buildCommonDialogUri("ConfirmDialog"), {
                                   "buttonTexts": ["", _okText()],
                                   "descriptionText": message,
                                   "showButtonOnly": 1
                               }, function (status) {})
}

function _okText() {
    var text = qsTr("okButton")
    return text === "okButton" ? "Ok" : text
}

function runOnWindows() {
    var os = Qt.platform.os
    return os === "windows" || os === "winrt"
}

// ---------------------------------------------------------------- Resource URIs, paths, files

function buildCommonDialogUri(component) {
    return "qrc:/ui/modules/Common/Dialog/" + component + ".qml"
}

function buildCommonUri(component, subComponent) {
    return "qrc:/ui/modules/Common/" + subComponent + "/" + component + ".qml"
}

function buildTavrelDialogUri(component) {
    return "qrc:/ui/modules/Tavrel/Dialog/" + component + ".qml"
}

function buildAppDialogUri(component) {
    return "qrc:/ui/views/App/Dialog/" + component + ".qml"
}

function resolveImageUri(name) {
    return name ? "image://internal/" + name : ""
}

function getSystemPathFromUri(uri) {
    var text = String(uri)
    if (!startsWith(text, "file://"))
        return text
    text = text.substring(7)
    if (startsWith(text, "/"))
        return runOnWindows() ? text.substring(1) : text
    return text
}

function getUriFromSystemPath(path) {
    var text = String(path)
    if (startsWith(text, "file://"))
        return text
    if (runOnWindows())
        return "file://" + (/^\w:/.test(text) ? "/" : "") + text
    return "file://" + text
}

// A local path as a file URL whose every segment is percent-encoded, so that a name with
// "#", "?", "%" or spaces names that file and no other.
function fileUrl(path) {
    var text = String(path)
    if (text === "")
        return ""
    return "file://" + text.split("/").map(encodeURIComponent).join("/")
}

function _preparePath(str) {
    var text = String(str)
    if (runOnWindows())
        text = text.replace(/\\/g, "/")
    if (text.length > 0 && text[text.length - 1] === "/")
        text = text.substring(0, text.length - 1)
    return text
}

function basename(str) {
    if (!str)
        return ""
    var text = _preparePath(str)
    return text.substring(text.lastIndexOf("/") + 1)
}

function dirname(str) {
    if (!str)
        return ""
    var text = _preparePath(str)
    return text.substring(0, text.lastIndexOf("/") + 1)
}

function getExtension(str) {
    var text = String(str)
    var dot = text.lastIndexOf(".")
    return dot === -1 ? "" : text.substring(dot + 1)
}

function removeScheme(url) {
    return String(url).replace(SCHEME_REGEX, "")
}

// The text of a contact's stored address from its presentation (UtilsCpp.formatRemoteParty): a
// number as the number rules present it; an address whose user part is a name has no number to
// present and shows as the address without its scheme ("gil@example.org"), not as a withheld
// caller's "Private number".
function storedAddressText(party, address) {
    if (party && String(party.dialNumber || "") !== "")
        return String(party.primaryText || "")
    return String(address || "").replace(/^sips?:/i, "")
}

// Writing through the engine's XMLHttpRequest depends on QML_XHR_ALLOW_FILE_WRITE.
function write(fileName, text) {
    var request = new XMLHttpRequest()
    request.open("PUT", getUriFromSystemPath(fileName), false)
    request.send(text)
}

// ---------------------------------------------------------------- Texts and numbers

var _units = ["B", "KB", "MB", "GB", "TB"]

function formatSize(size) {
    var value = size === null || size === undefined ? 0 : Number(size)
    var unit = 0
    while (value >= 1024 && unit < 4) {
        value /= 1024
        ++unit
    }
    // Two decimals, halves up, trailing zeros dropped.
    var rounded = Math.round(value * 100) / 100
    return String(rounded) + _units[unit]
}

var _year = 31104000
var _month = 2592000
var _week = 604800
var _day = 86400

function _pad(n) {
    return n < 10 ? "0" + n : String(n)
}

function formatElapsedTime(seconds) {
    var s = parseInt(seconds, 10)
    if (s >= _year)
        return Math.floor(s / _year) + " years"
    if (s >= _month)
        return Math.floor(s / _month) + " months"
    if (s >= _week)
        return Math.floor(s / _week) + " weeks"
    if (s >= _day)
        return Math.floor(s / _day) + " days"
    var h = Math.floor(s / 3600)
    var m = Math.floor((s % 3600) / 60)
    var r = s % 60
    return (h > 0 ? _pad(h) + ":" : "") + _pad(m) + ":" + _pad(r)
}

// English forms used while no catalogue translates the key.
var _englishUnits = {
    "formatYears": ["one year", "%1 years"],
    "formatMonths": ["one month", "%1 months"],
    "formatWeeks": ["one week", "%1 weeks"],
    "formatDays": ["one day", "%1 days"],
    "formatHours": ["one hour", "%1 hours"],
    "formatMinutes": ["one minute", "%1 minutes"],
    "formatSeconds": ["one second", "%1 seconds"]
}

function _unitText(key, count) {
    var text = qsTr(key, "", count)
    if (text === key)
        text = _englishUnits[key][count === 1 ? 0 : 1]
    return text.indexOf("%1") === -1 ? text : text.arg(count)
}

function formatDuration(seconds) {
    var s = parseInt(seconds, 10)
    if (s >= _year)
        return _unitText("formatYears", Math.floor(s / _year))
    if (s >= _month)
        return _unitText("formatMonths", Math.floor(s / _month))
    if (s >= _week)
        return _unitText("formatWeeks", Math.floor(s / _week))
    if (s >= _day)
        return _unitText("formatDays", Math.floor(s / _day))
    var h = Math.floor(s / 3600)
    var m = Math.floor((s % 3600) / 60)
    var r = s % 60
    var parts = []
    if (h > 0)
        parts.push(_unitText("formatHours", h))
    if (m > 0)
        parts.push(_unitText("formatMinutes", m))
    if (r > 0)
        parts.push(_unitText("formatSeconds", r))
    return parts.join(", ")
}

// Rich text whose links are drawn in the given colour. Qt draws the links of rich text in the
// application palette's link colour (a plain blue), whatever the item's palette or linkColor,
// which only styled text reads; a style sheet ahead of the text overrides it, and a colour that
// a link sets itself still wins.
function richTextWithLinkColor(text, color) {
    if (!text)
        return ""
    return "<style>a { color: " + color + "; }</style>" + text
}

function capitalizeFirstLetter(str) {
    var text = String(str)
    return text.charAt(0).toUpperCase() + text.slice(1)
}

function snakeToCamel(s) {
    return String(s).replace(/_(\w)/g, function (match, c) {
        return c.toUpperCase()
    })
}

function escapeQuotes(str) {
    if (str === null || str === undefined)
        return ""
    var text = String(str)
    var result = ""
    for (var i = 0; i < text.length; ++i) {
        if (text[i] === "'" && (i === 0 || text[i - 1] !== "\\"))
            result += "\\"
        result += text[i]
    }
    return result
}

function unscapeHtml(str) {
    return String(str).replace(/&/g, "&amp;").replace(/</g, "\u2063&lt;").replace(/>/g, "\u2063&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#039;")
}

function decode(str) {
    var bytes = String(str).replace(/%([0-9A-Fa-f]{2})/g, function (match, hex) {
        return String.fromCharCode(parseInt(hex, 16))
    })
    return decodeURIComponent(escape(bytes))
}

function codepointFromFilename(filename) {
    var parts = String(filename).split(".")[0].replace(/_/g, "-").split("-")
    var points = parts.map(function (part) {
        return parseInt(part, 16)
    })
    return String.fromCodePoint.apply(null, points)
}

function startsWith(str, searchStr) {
    var search = searchStr === null || searchStr === undefined ? "" : String(searchStr)
    return String(str).indexOf(search) === 0
}

function printObject(o) {
    if (!o)
        return "Empty"
    var text = ""
    for (var key in o)
        text += key + ": " + o[key] + "\n"
    return text
}

// ---------------------------------------------------------------- Dates

// The milliseconds remain those of the current moment.
function buildDate(date, time) {
    var result = new Date()
    result.setFullYear(date.getFullYear(), date.getMonth(), date.getDate())
    result.setHours(time.getHours(), time.getMinutes(), time.getSeconds())
    return result
}

function equalDate(date1, date2) {
    return date1.getFullYear() === date2.getFullYear() && date1.getMonth() === date2.getMonth() && date1.getDate() === date2.getDate()
}

function fromUTC(date) {
    return new Date(Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate(), date.getUTCHours(), date.getUTCMinutes(), date.getUTCSeconds()))
}

// ---------------------------------------------------------------- Collections and values

function _computeOptimizedCb(func, context) {
    if (!context)
        return func
    return function () {
        return func.apply(context, arguments)
    }
}

function _indexFinder(array, cb, context) {
    if (array === null || array === undefined)
        return -1
    var callback = _computeOptimizedCb(cb, context)
    var length = array.length
    if (length === undefined && array.count !== undefined)
        length = array.count
    if (length === undefined)
        return -1
    var hasGetAt = isFunction(array.getAt)
    for (var i = 0; i < length; ++i) {
        if (callback(hasGetAt ? array.getAt(i) : array[i], i, array))
            return i
    }
    return -1
}

function _keyFinder(obj, cb, context) {
    if (obj === null || obj === undefined)
        return undefined
    var callback = _computeOptimizedCb(cb, context)
    var keys = Object.keys(obj)
    for (var i = 0; i < keys.length; ++i) {
        if (callback(obj[keys[i]], keys[i], obj))
            return keys[i]
    }
    return undefined
}

function find(obj, cb, context) {
    var key = isArray(obj) ? _indexFinder(obj, cb, context) : _keyFinder(obj, cb, context)
    if (key === undefined || key === -1)
        return null
    return obj[key]
}

function findIndex(array, cb, context) {
    return _indexFinder(array, cb, context)
}

function ensureArray(obj) {
    if (isArray(obj))
        return obj
    var values = []
    for (var key in obj) {
        if (Object.prototype.hasOwnProperty.call(obj, key))
            values.push(obj[key])
    }
    return values
}

function includes(obj, value, startIndex) {
    var values = ensureArray(obj)
    for (var i = startIndex || 0; i < values.length; ++i) {
        var element = values[i]
        if (element == value || (element !== element && value !== value))
            return true
    }
    return false
}

function extractProperties(obj, pattern) {
    var result = {}
    if (!pattern)
        return result
    pattern.forEach(function (key) {
        result[key] = obj[key]
    })
    return result
}

// Shallow, loose equality; two distinct empty objects are unequal.
function equalObject(a, b) {
    if (a == b)
        return true
    if (a === null || a === undefined || b === null || b === undefined || typeof a !== "object" || typeof b !== "object")
        return false
    var count = 0
    for (var key in a) {
        if (a[key] != b[key])
            return false
        ++count
    }
    var countB = 0
    for (var keyB in b)
        ++countB
    return countB === count && count > 0
}

function times(n, cb, context) {
    var callback = _computeOptimizedCb(cb, context)
    var result = []
    for (var i = 0; i < Math.max(0, n); ++i)
        result.push(callback(i))
    return result
}

function assert(condition, message) {
    if (!condition)
        throw new Error("Assert: " + message)
}

function isArray(array) {
    return array instanceof Array
}

function isFunction(func) {
    return typeof func === "function"
}

function isInteger(integer) {
    return typeof integer === "number" && integer === parseInt(integer, 10)
}

function isObject(object) {
    return object !== null && typeof object === "object"
}

function isString(string) {
    return typeof string === "string" || string instanceof String
}

// ---------------------------------------------------------------- Random values

function genRandomNumber(min, max) {
    return Math.random() * (max - min) + min
}

function genRandomNumberBetweenIntervals(intervals) {
    if (intervals.length === 1)
        return genRandomNumber(intervals[0][0], intervals[0][1])
    var total = 0
    intervals.forEach(function (interval) {
        total += interval[1] - interval[0]
    })
    var n = genRandomNumber(0, total) + intervals[0][0]
    for (var i = 0; i < intervals.length - 1; ++i) {
        if (n < intervals[i][1])
            break
        n += intervals[i + 1][0] - intervals[i][1]
    }
    return n
}

// Always a seven-character colour text: each component has two hexadecimal digits.
function genRandomColor() {
    var text = "#"
    for (var i = 0; i < 3; ++i)
        text += _pad2hex(Math.floor(Math.random() * 255))
    return text
}

function _pad2hex(n) {
    var hex = n.toString(16)
    return hex.length < 2 ? "0" + hex : hex
}

// The catalogue's text for a translation id, or the English text while the catalogue has no
// entry for it (qsTr then hands back the id itself).
function textOr(translated, id, english) {
    return translated === id ? english : translated
}
