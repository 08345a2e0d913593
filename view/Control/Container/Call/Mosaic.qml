import QtQuick
import QtQuick.Layouts
import QtQml.Models

// A grid of equal square cells that picks, for its number of items and its size, the rows and
// columns giving the largest cell; the squarer grid wins a tie. Rows, columns and the cell's
// side are bound to the count and the size together: a cell sized for another grid would lay
// the items out past the edge.
ColumnLayout {
    id: root

    property alias delegateModel: grid.model
    readonly property alias cellWidth: grid.cellWidth
    readonly property alias cellHeight: grid.cellHeight
    property alias margins: grid.margin
    readonly property alias rows: grid.rows
    readonly property alias columns: grid.columns
    property ListModel bufferModels: ListModel {}
    // [rows, columns] for the items and the room there is now.
    readonly property var bestLayout: getBestLayout(grid.itemCount)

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

    GridView {
        id: grid
        objectName: "mosaicGrid"
        property real margin: 10
        readonly property int rows: root.bestLayout[0]
        readonly property int columns: root.bestLayout[1]
        readonly property int itemCount: model ? (model.count ? model.count : (model.length ? model.length : 0)) : 0
        readonly property real computedWidth: Math.max(0, (root.width - margin) / columns)
        readonly property real computedHeight: Math.max(0, (root.height - margin) / rows)

        Layout.preferredWidth: cellWidth * columns
        Layout.preferredHeight: cellHeight * rows
        Layout.alignment: Qt.AlignCenter
        interactive: false
        model: DelegateModel {}
        cellWidth: Math.min(computedWidth, computedHeight)
        cellHeight: Math.min(computedWidth, computedHeight)
    }
}
