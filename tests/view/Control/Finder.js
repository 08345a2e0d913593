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

function hex(value) {
    return value === undefined || value === null ? "undefined" : String(Qt.darker(value, 1.0))
}
