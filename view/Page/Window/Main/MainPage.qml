import QtQuick
import Tavrel

// The main layout as the main window shows it. A document of its own, which the window compiles
// when it first shows the page: compiled with the window, the layout and every page behind it
// made up most of the start, and the sign-in page needs none of them.
MainLayout {
    // The main window showing the page: its after-call card's column and the page changes.
    property var shownInWindow: null

    objectName: "mainPage"
    // The after-call form takes a column of its own: it covers no key, button or figure of the page.
    rightReserve: shownInWindow && shownInWindow.afterCallPanel.shown && shownInWindow.afterCallBeside
                  ? shownInWindow.afterCallColumnWidth : 0
    onAddAccountRequest: {
        if (shownInWindow)
            shownInWindow.goToLogin()
    }
    onAccountRemoved: {
        if (shownInWindow)
            Qt.callLater(shownInWindow.initStackViewItem)
    }
}
