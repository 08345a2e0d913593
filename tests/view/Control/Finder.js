.pragma library

// The first item named `name` at or under `item`, visual children first.
function find(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    var kids = item.children || []
    for (var i = 0; i < kids.length; ++i) {
        var found = find(kids[i], name)
        if (found)
            return found
    }
    var contentIsChild = false
    for (var j = 0; j < kids.length; ++j)
        contentIsChild = contentIsChild || kids[j] === item.contentItem
    if (item.contentItem && !contentIsChild) {
        var inContent = find(item.contentItem, name)
        if (inContent)
            return inContent
    }
    return null
}

// A colour as lower-case text (#rrggbb, or #aarrggbb when not opaque), for comparisons.
function hex(value) {
    return value === undefined || value === null ? "undefined" : String(Qt.darker(value, 1.0))
}

// The first object named `name` at or under `object`, through the default list (data) as well,
// so that non-visual objects such as timers are found too.
function findObject(object, name) {
    if (!object)
        return null
    if (object.objectName === name)
        return object
    var lists = [object.data, object.children, object.resources]
    for (var l = 0; l < lists.length; ++l) {
        var list = lists[l] || []
        for (var i = 0; i < list.length; ++i) {
            var found = findObject(list[i], name)
            if (found)
                return found
        }
    }
    if (object.contentItem && typeof object.contentItem === "object" && object.contentItem.objectName !== undefined) {
        var inContent = findObject(object.contentItem, name)
        if (inContent)
            return inContent
    }
    if (object.background && object.background.objectName !== undefined) {
        var inBackground = findObject(object.background, name)
        if (inBackground)
            return inBackground
    }
    return null
}
