pragma Singleton
import QtQuick
import "qrc:/qt/qml/Tavrel/view/Style/styleAccess.js" as StyleAccess

// The theme map, offered under its own name.
QtObject {
    property var themes: StyleAccess.defaultStyle().themes
}
