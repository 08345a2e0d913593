import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import DesktopToolsCpp
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The base of the application's windows: their geometry, the activity and screen-saver
// reports, and the popup services pages and native code use (toasts stacked in the
// bottom-right corner, one loading popup, confirmation popups, the address chooser behind the
// contact actions) and the frames-per-second overlay. A window that derives from it names its
// root "mainWindow", so that a page reaches the services of whichever window shows it.
Control.ApplicationWindow {
    id: mainWindow

    readonly property bool isFullscreen: visibility === Window.FullScreen
    readonly property alias popupLayout: popupLayout
    // A card at the bottom right that toasts stack above rather than cover (its buttons stay
    // in reach); none by default.
    property Item toastsKeepClearOf: null
    // Height at the bottom that toasts stack above (a strip of figures the page keeps in view).
    property real toastsBottomReserve: 0
    // The one loading popup, made when first shown: null until then.
    property LoadingPopup loadingPopup: null
    // The pre-dial object every dial of the window asks; the application's one by default.
    property var preDial: AppCpp.preDial ?? null
    // The voicemail boxes of the lines, asked at each dial (a function returning addresses): internal
    // addresses, dialled without the gate. A window that knows the lines sets it.
    property var voicemailBoxes: () => []
    readonly property alias dialLatch: dialLatch
    // The window's guarded dial (gate, latch, the user's yes), for what dials from text shown in
    // it (a link in a peer's message).
    readonly property alias dialDispatch: windowDispatch

    // A toast: the oldest one sits in the corner, newer ones stack above it. Variants: native
    // code calls it by name with variants.
    function showInformationPopup(title: var, description: var, isSuccess: var): void {
        const popup = popupComp.createObject(popupLayout, {
            title: String(title ?? ""),
            description: String(description ?? ""),
            isSuccess: isSuccess === undefined ? true : !!isSuccess,
            index: popupLayout.popupList.length,
            // The card it keeps clear of keeps the keyboard too: an agent picking an outcome
            // by its digit is not cut off by a toast.
            focus: !(toastsKeepClearOf && toastsKeepClearOf.visible)
        })
        if (!popup)
            return
        popup.closePopup.connect(removeFromPopupLayout)
        // A description that wraps makes the toast taller once it is laid out: the stack is
        // placed again, so that it never grows over the one above.
        popup.heightChanged.connect(popupLayout.placePopups)
        popup.widthChanged.connect(popupLayout.placePopups)
        popupLayout.popupList.push(popup)
        popupLayout.popupListChanged()
        popup.open()
    }
    function removeFromPopupLayout(index: int): void {
        if (index < 0 || index >= popupLayout.popupList.length)
            return
        const popup = popupLayout.popupList[index]
        popupLayout.popupList.splice(index, 1)
        popupLayout.popupListChanged()
        // Nothing refers to a closed toast; it goes once its closing has run.
        if (popup)
            Qt.callLater(popup.destroy)
    }
    // Every toast goes at once: what they told belongs to a session that has ended.
    function closeAllToasts(): void {
        const toasts = popupLayout.popupList
        popupLayout.popupList = []
        for (const popup of toasts) {
            if (!popup)
                continue
            popup.closePopup.disconnect(removeFromPopupLayout)
            popup.close()
            Qt.callLater(popup.destroy)
        }
    }
    // The button reads "Cancel" unless buttonText names what it does.
    function showLoadingPopup(text: string, cancelButtonVisible: var, callback: var, buttonText: var): void {
        if (!loadingPopup)
            loadingPopup = loadingPopupComp.createObject(mainWindow.contentItem)
        if (!loadingPopup)
            return
        loadingPopup.text = text
        loadingPopup.callback = callback
        loadingPopup.cancelButtonText = buttonText === undefined || buttonText === null ? "" : String(buttonText)
        loadingPopup.cancelButtonVisible = cancelButtonVisible === undefined ? false : !!cancelButtonVisible
        loadingPopup.open()
    }
    function closeLoadingPopup(): void {
        if (loadingPopup)
            loadingPopup.close()
    }
    // The request form: the request's message and details, no title; the answer goes to the
    // request's result. Both forms hand the popup back, for a caller that closes it itself.
    function showConfirmationPopup(requestDialog: var): var {
        console.log("Showing confirmation popup")
        const popup = confirmPopupComp.createObject(popupLayout, { requestDialog: requestDialog })
        if (popup)
            popup.open()
        return popup
    }
    // The callback form: 1 for the accepting button, 0 for the rejecting one; nothing when the
    // popup closes otherwise (Escape).
    function showConfirmationLambdaPopup(title: string, text: string, details: string, callback: var,
                                         firstButtonText: var, secondButtonText: var, customContent: var): var {
        console.log("Showing confirmation lambda popup")
        const properties = {
            title: title,
            text: text,
            details: details,
            callback: callback,
            titleColor: DefaultStyle.main1_500_main
        }
        if (firstButtonText !== undefined && firstButtonText !== null && firstButtonText !== "")
            properties.firstButtonText = firstButtonText
        if (secondButtonText !== undefined && secondButtonText !== null && secondButtonText !== "")
            properties.secondButtonText = secondButtonText
        const popup = confirmPopupComp.createObject(popupLayout, properties)
        if (!popup)
            return null
        if (customContent !== undefined && customContent !== null)
            popup.content = customContent
        popup.open()
        return popup
    }

    // The one address of a contact the actions use without asking: its default address, else
    // its first phone number.
    function singleAddressOf(contact: var): string {
        const core = contact.core
        if (core.defaultAddress && core.defaultAddress !== "")
            return core.defaultAddress
        const numbers = core.phoneNumbers
        if (numbers && numbers.length > 0 && numbers[0].address)
            return numbers[0].address
        return ""
    }
    // Runs the action on the contact's address, through the chooser when it has several.
    function actOnContactAddress(contact: var, parentItem: var, action: var, chooserOnly: var): void {
        const addresses = contact.core.allAddresses || []
        if (addresses.length > 1) {
            const chooser = addressChooserPopupComp.createObject(null, { contact: contact })
            if (!chooser)
                return
            chooser.parent = parentItem ? parentItem : mainWindow.contentItem
            chooser.addressChosen.connect(address => {
                action(address)
                chooser.close()
            })
            chooser.open()
            return
        }
        const address = chooserOnly === true ? contact.core.defaultAddress : singleAddressOf(contact)
        if (address && address !== "")
            action(address)
    }
    // Places a call to a listed contact: through the pre-dial gate and the window's dial latch,
    // as every other dial.
    function startCallWithContact(contact: var, videoEnabled: bool, parentItem: var, extraOptions: var): void {
        if (!contact || !contact.core)
            return
        const options = { "localVideoEnabled": videoEnabled }
        if (extraOptions)
            for (const key in extraOptions)
                options[key] = extraOptions[key]
        actOnContactAddress(contact, parentItem, address => mainWindow.dialThroughGate(address, options, false), false)
    }
    // Dials a stored address through the window's dispatch: at once, after the user's yes (the
    // gate is asked again then), or never, with the reason in an error toast. A line's own
    // voicemail box is internal: it takes the latch but not the gate. True when a call was
    // requested now.
    function dialThroughGate(address: string, options: var, confirmed: bool): bool {
        if (isOwnVoicemailBox(address))
            return windowDispatch.dialInternal(address, options ?? {})
        return windowDispatch.dial(address, true, options ?? {})
    }
    // A typed number or a stored address from a screen of this window (the new-call form).
    function dialFromWindow(target: string, options: var): bool {
        return dialThroughGate(target, options, false)
    }
    function isOwnVoicemailBox(address: string): bool {
        const key = dialLatch.keyFor(address)
        if (key === "")
            return false
        for (const box of voicemailBoxes()) {
            if (box && dialLatch.keyFor(box) === key)
                return true
        }
        return false
    }
    function sendMessageToContact(contact: var, parentItem: var): void {
        if (!contact || !contact.core)
            return
        actOnContactAddress(contact, parentItem, address => {
            if (typeof mainWindow.displayChatPage === "function")
                mainWindow.displayChatPage(address)
        }, true)
    }
    function transferCallToContact(call: var, contact: var, parentItem: var): void {
        if (!contact || !contact.core || !call)
            return
        actOnContactAddress(contact, parentItem, address => call.core.lTransferCall(address), false)
    }

    x: 0
    y: 0
    width: Math.min(Utils.getSizeWithScreenRatio(1512), Screen.desktopAvailableWidth)
    height: Math.min(Utils.getSizeWithScreenRatio(982), Screen.desktopAvailableHeight)

    onActiveChanged: {
        if (active)
            UtilsCpp.setLastActiveWindow(mainWindow)
    }
    // A host without the application object (a test runner) has no activity to report.
    onVisibilityChanged: {
        if (typeof AppCpp.handleAppActivity === "function")
            AppCpp.handleAppActivity()
    }
    // Full screen holds the screen saver off; leaving it lets the screen saver run again.
    onIsFullscreenChanged: DesktopToolsCpp.screenSaverStatus = !isFullscreen
    Component.onDestruction: {
        if (UtilsCpp.getLastActiveWindow() === mainWindow)
            UtilsCpp.setLastActiveWindow(null)
    }

    // A click on no control takes the focus off the text field that had it.
    MouseArea {
        anchors.fill: parent
        z: -1
        onClicked: mainWindow.contentItem.forceActiveFocus()
    }

    ColumnLayout {
        id: popupLayout

        property var popupList: []
        readonly property int popupCount: popupList.length
        property real nextY: mainWindow.height

        // Oldest at the bottom, above the toast's own bottom margin (a popup placed inside it
        // would be pushed up onto the next one), each newer one 15 pixels above the one before.
        // Toasts wait while the window is inactive, so they can pile up past the window's top:
        // the oldest that no longer fit below its top margin go (a popup placed across the
        // window's edge is shrunk by the popup to fit and grows back once placed again for its
        // new height, a polish loop that never ends). The newest always stays.
        // Where the oldest toast's stack ends: above the reserved band, and above the card kept
        // clear of when it shows.
        function stackBottom(): real {
            const bottom = mainWindow.height - Math.max(mainWindow.toastsBottomReserve, 0)
            const clear = mainWindow.toastsKeepClearOf
            const clearing = !!clear && clear.visible && clear.height > 0
            return clearing ? Math.min(bottom, clear.mapToItem(popupLayout, 0, 0).y) : bottom
        }
        function placePopups(): void {
            let bottom = stackBottom()
            // Kept clear of: the toasts stack above the card, right-aligned with it.
            const clear = mainWindow.toastsKeepClearOf
            const clearing = !!clear && clear.visible && clear.height > 0
            const clearAt = clearing ? clear.mapToItem(popupLayout, 0, 0) : Qt.point(0, 0)
            const keepFrom = firstThatFits(bottom)
            let first = true
            for (let i = 0; i < popupList.length; ++i) {
                const popup = popupList[i]
                if (!popup)
                    continue
                popup.index = i
                popup.x = clearing ? Math.max(0, clearAt.x + clear.width - popup.width)
                                   : popupLayout.width - popup.width
                const top = Math.max(popup.topMargin, 0)
                if (i < keepFrom) {
                    // Closed right after this pass; inside the window meanwhile.
                    popup.y = top
                    continue
                }
                if (first)
                    bottom -= Math.max(popup.bottomMargin, 0)
                first = false
                // Never above the top margin, even when the newest alone is taller than the room.
                popup.y = Math.max(bottom - popup.height, top)
                bottom = popup.y - 15
            }
            nextY = bottom
            if (keepFrom > 0)
                Qt.callLater(dropOverflow)
        }
        // The index of the oldest toast that still fits, with all newer ones, between the bottom
        // and the window's top margin; the newest counts as fitting whatever its height.
        function firstThatFits(bottom: real): int {
            let keepFrom = popupList.length
            let top = bottom
            let newest = true
            for (let i = popupList.length - 1; i >= 0; --i) {
                const popup = popupList[i]
                if (!popup)
                    continue
                top -= popup.height + (newest ? Math.max(popup.bottomMargin, 0) : 15)
                if (!newest && top < Math.max(popup.topMargin, 0))
                    break
                newest = false
                keepFrom = i
            }
            return keepFrom
        }
        function dropOverflow(): void {
            // Closing one takes it off the list and places the rest again: from a copy.
            for (const popup of popupList.slice(0, firstThatFits(stackBottom()))) {
                if (popup)
                    popup.close()
            }
        }

        anchors.fill: parent
        onPopupCountChanged: placePopups()
        Connections {
            target: mainWindow

            function onToastsBottomReserveChanged(): void { popupLayout.placePopups() }
        }
        onHeightChanged: placePopups()
        onWidthChanged: placePopups()
    }
    Connections {
        target: mainWindow.toastsKeepClearOf

        function onVisibleChanged(): void { popupLayout.placePopups() }
        function onHeightChanged(): void { popupLayout.placePopups() }
        function onYChanged(): void { popupLayout.placePopups() }
        function onXChanged(): void { popupLayout.placePopups() }
    }

    Component {
        id: loadingPopupComp

        LoadingPopup {
            objectName: "loadingPopup"
            parent: mainWindow.contentItem
            modal: true
            closePolicy: Control.Popup.NoAutoClose
            anchors.centerIn: parent
            padding: Utils.getSizeWithScreenRatio(20)
            underlineColor: DefaultStyle.hairline
            radius: Utils.getSizeWithScreenRatio(15)
        }
    }

    // The frames-per-second overlay exists only while the settings show it (hidden by default).
    Loader {
        objectName: "fpsCounterLoader"
        parent: mainWindow.contentItem
        anchors.top: parent.top
        anchors.left: parent.left
        z: 100
        // Hidden while off: an empty loader is still a node the software scene graph walks.
        visible: active
        active: !SettingsCpp.hideFps
        sourceComponent: FPSCounter {
            id: fpsCounter

            objectName: "fpsCounter"
            height: 50
            width: fpsText.implicitWidth

            Text {
                id: fpsText

                anchors.verticalCenter: parent.verticalCenter
                identityText: Utils.textOr(qsTr("fps_counter"), "fps_counter", "%1 FPS").arg(fpsCounter.fps)
                font.bold: true
                font.italic: true
                font.pixelSize: Utils.getSizeWithScreenRatio(14)
                color: fpsCounter.fps < 30 ? DefaultStyle.danger_500_main : DefaultStyle.main2_900
            }
        }
    }

    DialGuard {
        id: dialGuard

        preDial: mainWindow.preDial
    }
    DialDispatch {
        id: windowDispatch

        guard: dialGuard
        latch: dialLatch
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            mainWindow.showConfirmationLambdaPopup(title, text, "", answer => windowDispatch.answer(questionId, answer === 1),
                                                   rejectText, acceptText)
        }
        onRefused: (title, text, retry) => mainWindow.showInformationPopup(title, text, false)
    }
    // One latch for the window's dials: a second request for the same number waits while the
    // first one's call rings or talks, until that call ends or the request fails (or for the
    // latch's time-out when no call shows).
    DialLatch {
        id: dialLatch

        objectName: "windowDialLatch"
        calls: AppCpp.calls ?? null
    }

    Component {
        id: popupComp

        InformationPopup {
            objectName: "informationPopup"
        }
    }

    Component {
        id: confirmPopupComp

        Dialog {
            id: confirmPopup

            property var requestDialog: null
            property var callback: requestDialog ? requestDialog.result : null

            function answer(value: int): void {
                if (requestDialog)
                    requestDialog.result(value)
                else if (typeof callback === "function")
                    callback(value)
            }

            objectName: "confirmationPopup"
            text: requestDialog ? requestDialog.message : ""
            details: requestDialog ? requestDialog.details : ""
            width: Utils.getSizeWithScreenRatio(hasTitle ? 637 : 278)
            firstButtonAccept: !hasTitle
            secondButtonAccept: hasTitle
            radius: details !== "" ? 0 : Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg ?? 12)
            onAccepted: answer(1)
            onRejected: answer(0)
            onClosed: Qt.callLater(confirmPopup.destroy)
        }
    }

    Component {
        id: addressChooserPopupComp

        AddressChooserPopup {
            onClosed: Qt.callLater(destroy)
        }
    }
}
