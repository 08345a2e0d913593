import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The files of a message as a grid of square tiles: the fewest rows, then the fewest empty
// cells, then the most columns that fit the width.
GridLayout {
    id: root

    property var proxyModel: null
    property int itemWidth: Utils.getSizeWithScreenRatio(95)
    property real maxWidth: Utils.getSizeWithScreenRatio(3 * 105)
    readonly property int itemCount: tiles.count
    readonly property int optimalColumns: {
        const n = itemCount
        const maxCols = Math.max(1, Math.floor(maxWidth / itemWidth))
        let best = 1
        let bestRows = Number.MAX_SAFE_INTEGER
        let bestEmpty = Number.MAX_SAFE_INTEGER
        for (let cols = maxCols; cols >= 1; --cols) {
            const rows = Math.ceil(n / cols)
            const empty = cols * rows - n
            if (rows < bestRows || (rows === bestRows && empty < bestEmpty)) {
                best = cols
                bestRows = rows
                bestEmpty = empty
            }
        }
        return best
    }

    columns: optimalColumns
    rowSpacing: Utils.getSizeWithScreenRatio(5)
    columnSpacing: Utils.getSizeWithScreenRatio(5)

    Repeater {
        id: tiles

        model: root.proxyModel

        delegate: FileView {
            required property var modelData

            objectName: "chatFileTile"
            contentGui: modelData
            visible: !!modelData
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(95)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(95)
        }
    }
}
