import QtQuick
import QtQuick.Layouts
import QtQml.Models

// A grid of equal square cells that picks, for its number of items and its size, the rows and
// columns giving the largest cell; the squarer grid wins a tie.
ColumnLayout {
    id: root

    property alias delegateModel: grid.model
    property alias cellWidth: grid.cellWidth
    property alias cellHeight: grid.cellHeight
    property alias margins: grid.margin
    property alias rows: grid.rows
    property alias columns: grid.columns
    property ListModel bufferModels: ListModel {}

    function getBestLayout(itemCount: int): var {
        const availableWidth = root.width - grid.margin
        const availableHeight = root.height - grid.margin
        let bestSize = 0, bestRows = 1, bestColumns = 1
        for (let r = 1; r <= itemCount; ++r) {
            for (let c = itemCount; c >= 1; --c) {
                if (r * c < itemCount)
                    continue
                const size = Math.min(availableWidth / c, availableHeight / r)
                if (size > bestSize || (size === bestSize && size > 0
                                        && Math.abs(r - c) < Math.abs(bestRows - bestColumns))) {
                    bestSize = size
                    bestRows = r
                    bestColumns = c
                }
            }
        }
        return [bestRows, bestColumns]
    }
    function updateLayout(): void {
        const best = getBestLayout(grid.itemCount)
        if (grid.rows !== best[0])
            grid.rows = best[0]
        if (grid.columns !== best[1])
            grid.columns = best[1]
    }
    function updateCells(): void {
        const side = Math.min(grid.computedWidth, grid.computedHeight)
        grid.cellWidth = side
        grid.cellHeight = side
    }
    function isLayoutWillChanged(): bool {
        const best = getBestLayout(grid.itemCount + 1)
        return best[0] !== grid.rows || best[1] !== grid.columns
    }
    function sourceList(): var {
        return grid.model && grid.model.model !== undefined ? grid.model.model : null
    }
    function appendItem(item: var): void {
        const list = sourceList()
        if (list && list.append)
            list.append(item)
    }
    function add(item: var): void {
        if (!isLayoutWillChanged())
            appendItem(item)
        else
            bufferModels.append(item)
    }
    function tryToAdd(item: var): bool {
        if (isLayoutWillChanged())
            return false
        appendItem(item)
        return true
    }
    function remove(index: int): void {
        const list = sourceList()
        if (list && list.count > index)
            list.remove(index, 1)
    }
    function get(index: int): var {
        const list = sourceList()
        return list && list.get ? list.get(index) : undefined
    }
    function clear(): void {
        const list = sourceList()
        if (list && list.clear) {
            list.clear()
            bufferModels.clear()
        }
    }

    spacing: 0
    onWidthChanged: updateLayout()
    onHeightChanged: updateLayout()

    GridView {
        id: grid
        objectName: "mosaicGrid"
        property real margin: 10
        property int rows: 1
        property int columns: 1
        readonly property int itemCount: model ? (model.count ? model.count : (model.length ? model.length : 0)) : 0
        readonly property real computedWidth: (root.width - margin) / columns
        readonly property real computedHeight: (root.height - margin) / rows

        Layout.preferredWidth: cellWidth * columns
        Layout.preferredHeight: cellHeight * rows
        Layout.alignment: Qt.AlignCenter
        interactive: false
        model: DelegateModel {}
        cellWidth: Math.min(computedWidth, computedHeight)
        cellHeight: Math.min(computedWidth, computedHeight)
        onItemCountChanged: root.updateLayout()
        onCountChanged: root.updateLayout()
        // One deferred run for the width and height changes of one resize.
        onComputedWidthChanged: cellUpdate.restart()
        onComputedHeightChanged: cellUpdate.restart()
        Timer {
            id: cellUpdate
            interval: 0
            onTriggered: root.updateCells()
        }
    }
}
