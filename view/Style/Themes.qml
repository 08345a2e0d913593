pragma Singleton
import QtQuick
import Tavrel

// The theme map, offered under its own name.
QtObject {
    property var themes: DefaultStyle.themes
}
