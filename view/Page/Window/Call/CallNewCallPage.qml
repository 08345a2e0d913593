import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The new-call page of the side panel: the new-call form and its dial pad. Every dial, typed or
// picked, goes through the window's dispatch (gate, shared dial latch, question). The panel
// closes once the new call is the window's call, or when the pad placed a call.
Control.Control {
    id: root

    objectName: "newCallPanel"
    width: mainWindow.rightPanel.contentLoader.width
    height: mainWindow.rightPanel.contentItemHeight
    // The panel's loader sizes a page it loads again to the page's implicit height, which
    // would be none without this (and the page, clipped to nothing, would take no click).
    implicitHeight: mainWindow.rightPanel.contentItemHeight

    Connections {
        target: mainWindow
        function onCallChanged() {
            mainWindow.rightPanel.visible = false
        }
    }

    contentItem: NewCallForm {
        id: newCallForm

        startGroupButtonVisible: false
        searchBarColor: DefaultStyle.grey_0
        searchBarBorderColor: DefaultStyle.grey_200
        numPadPopup: numericPad
        dialGuard: (number, options) => mainWindow.dialFromWindow(number, options)
        onContactClicked: contact => mainWindow.startCallWithContact(contact, false, mainWindow.rightPanel, newCallForm.callOptions())
    }

    NumericPadPopup {
        id: numericPad

        objectName: "newCallNumericPad"
        parent: mainWindow.rightPanel.numericPadContainer
        width: parent ? parent.width : 0
        roundedBottom: true
        visible: newCallForm.searchBar.numericPadButton.checked
        onLaunchCall: {
            if (newCallForm.launchCallOrRedial())
                mainWindow.rightPanel.visible = false
        }
        Component.onCompleted: {
            if (parent)
                parent.height = height
        }
    }
}
