import QtQuick
import QtTest
import SettingsCpp
import Tavrel
import "../../../StandIn"
import "../../Finder.js" as Finder
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The call-history list and its rows over stand-ins of the history entries (the list's own
// proxy stays in place for its paging): what each kind of row shows, its status icon, when the
// call-back can be pressed and what it hands to the guard, the favourite star, privacy mode,
// keys, hover, press, selection and the loading state. The real history behind the real page
// is driven in tst_CallsTabHistory.
TestCase {
    id: root

    name: "CallHistoryListView"
    when: windowShown
    visible: true
    width: 520
    height: 700

    Component {
        id: entryComponent

        HistoryEntryStandIn {}
    }
    Component {
        id: rowModelComponent

        ListModel {}
    }
    // A row of the history's model: its one role holds the entry's handle, whose core is the entry.
    Component {
        id: rowComponent

        QtObject {
            property var core
        }
    }
    Component {
        id: listComponent

        CallHistoryListView {
            width: 480
            height: 600
        }
    }
    Component {
        id: latchComponent

        DialLatch {}
    }
    Component {
        id: spyComponent

        SignalSpy {}
    }
    TextInput {
        id: searchStandIn

        objectName: "searchStandIn"
        width: 100
        height: 20
    }
    TextInput {
        id: upStandIn

        objectName: "upStandIn"
        y: 30
        width: 100
        height: 20
    }

    function cleanup(): void {
        SettingsCpp.privacyMode = false
        SettingsCpp.disableMeetingsFeature = false
    }

    // A list over entries made from the given property maps.
    function make(entries: var, props: var): var {
        const cores = entries.map(e => createTemporaryObject(entryComponent, root, e))
        // The rows are there when the list is made, as the history's are when a page opens.
        const all = Object.assign({ searchBar: searchStandIn, navigationUpItem: upStandIn,
                                    model: cores.map(c => ({ core: c })) }, props || {})
        const list = createTemporaryObject(listComponent, root, all)
        verify(list)
        tryCompare(list, "count", cores.length)
        frames.waitForRendering(list)
        return { list: list, cores: cores }
    }
    function row(list: var, index: int): var {
        const item = list.itemAtIndex(index)
        verify(item, "row " + index)
        return item
    }
    function part(list: var, index: int, name: string): var {
        const found = Finder.find(row(list, index), name)
        verify(found, name + " of row " + index)
        return found
    }
    function spy(target: var, signalName: string): var {
        return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
    }
    function digitsOf(text: string): string {
        return text.replace(/[^0-9]/g, "")
    }

    // What each kind of row shows: the party, its number line, the outcome line with its
    // reason and attempts, and whether it takes the taller layout.
    function test_rowTexts_data() {
        return [
            { tag: "named party", entry: { displayName: "Dana Doe", remoteNumber: "+15557654321",
                                           remoteAddress: "sip:+15557654321@example.org" },
              party: "Dana Doe", number: "+15557654321", outcome: null, tall: false },
            { tag: "number without contact", entry: { displayName: "5551234567" },
              party: "5551234567", number: null, outcome: null, tall: false },
            { tag: "no answer, first attempt", entry: { remoteAddress: "sip:5556781234@example.org", displayName: "(555) 678-1234",
                                                        isNotConnected: true, outcomeReason: 1, attemptCount: 1, isOutgoing: true },
              party: "(555) 678-1234", number: null, outcome: "No answer · 1 attempt", tall: true },
            { tag: "busy, third attempt", entry: { remoteAddress: "sip:5556781234@example.org", displayName: "(555) 678-1234",
                                                   isNotConnected: true, outcomeReason: 2, attemptCount: 3, isOutgoing: true },
              party: "(555) 678-1234", number: null, outcome: "Busy · 3 attempts", tall: true },
            { tag: "rejected", entry: { isNotConnected: true, outcomeReason: 3, attemptCount: 2, isOutgoing: true },
              party: "5551234567", number: null, outcome: "Rejected · 2 attempts", tall: true },
            { tag: "cancelled", entry: { isNotConnected: true, outcomeReason: 4, attemptCount: 1, isOutgoing: true },
              party: "5551234567", number: null, outcome: "Cancelled · 1 attempt", tall: true },
            { tag: "invalid number dialled by name", entry: { remoteAddress: "sip:alice@example.org", displayName: "alice",
                                                              invalidNumber: true, isOutgoing: true },
              party: "Unknown number", number: null, outcome: "Invalid number", tall: true }
        ]
    }
    function test_rowTexts(data) {
        const made = make([{}, data.entry])
        const list = made.list
        compare(part(list, 1, "historyPartyName").text, data.party)
        const number = part(list, 1, "historyPartyNumber")
        compare(number.visible, data.number !== null)
        if (data.number !== null)
            compare(number.text, data.number)
        const outcome = part(list, 1, "historyOutcome")
        compare(outcome.visible, data.outcome !== null)
        if (data.outcome !== null)
            compare(outcome.text, data.outcome)
        compare(row(list, 1).height > 1.5 * row(list, 0).height, data.tall, "an outcome row has room for its outcome")
        // The texts stay inside the row's outline.
        const column = part(list, 1, "historyPartyName").parent
        const top = column.mapToItem(row(list, 1), 0, 0).y
        verify(top >= 0 && top + column.height <= row(list, 1).height, "texts from " + top + " to " + (top + column.height)
                                                                       + " in a row of " + row(list, 1).height)
        verify(part(list, 1, "historyAttemptTime").text !== "", "every row shows its date")
    }

    // The direction-and-result icon: its picture, colour and turn by status and direction.
    function test_statusIcon_data() {
        const S = TavrelEnums.CallStatus
        return [
            { tag: "declined incoming", status: S.Declined, out: false, icon: AppIcons.arrowElbow, color: DefaultStyle.danger_500_main, turn: 0 },
            { tag: "declined elsewhere", status: S.DeclinedElsewhere, out: false, icon: AppIcons.arrowElbow, color: DefaultStyle.danger_500_main, turn: 0 },
            { tag: "aborted outgoing", status: S.Aborted, out: true, icon: AppIcons.arrowElbow, color: DefaultStyle.danger_500_main, turn: 180 },
            { tag: "early aborted outgoing", status: S.EarlyAborted, out: true, icon: AppIcons.arrowElbow, color: DefaultStyle.danger_500_main, turn: 180 },
            { tag: "missed incoming", status: S.Missed, out: false, missed: true, icon: AppIcons.arrowDownLeft, color: DefaultStyle.danger_500_main, turn: 0 },
            { tag: "missed outgoing", status: S.Missed, out: true, missed: true, icon: AppIcons.arrowUpRight, color: DefaultStyle.danger_500_main, turn: 0 },
            { tag: "answered outgoing", status: S.Success, out: true, icon: AppIcons.arrowUpRight, color: DefaultStyle.info_500_main, turn: 0 },
            { tag: "answered incoming", status: S.Success, out: false, icon: AppIcons.arrowDownLeft, color: DefaultStyle.success_500_main, turn: 0 }
        ]
    }
    function test_statusIcon(data) {
        const list = make([{ status: data.status, isOutgoing: data.out, isMissed: !!data.missed }]).list
        const icon = part(list, 0, "historyStatusIcon")
        compare(String(icon.imageSource), String(data.icon))
        compare(Finder.hex(icon.colorizationColor), Finder.hex(data.color))
        compare(icon.rotation, data.turn)
    }

    // The call-back button: shown, enabled and described by the entry and the latch.
    function test_callButton_data() {
        return [
            { tag: "dialable", entry: {}, shown: true, enabled: true, described: false },
            { tag: "anonymous caller", entry: { remoteAddress: "sip:anonymous@anonymous.invalid", displayName: "Anonymous",
                                                canFavorite: false }, shown: true, enabled: false, described: true },
            { tag: "a colleague's address without a number", entry: { remoteAddress: "sip:alice@example.org", displayName: "alice" },
              shown: true, enabled: true, described: false },
            { tag: "latched on this number in another form", entry: { remoteAddress: "sip:+15557654321@example.org" },
              latch: "+15557654321", shown: true, enabled: false, described: false },
            { tag: "latched on another number", entry: {}, latch: "5550000000", shown: true, enabled: true, described: false },
            { tag: "meeting", entry: { isConference: true, remoteAddress: "sip:conf-1@example.org", displayName: "Weekly 1:1",
                                       canFavorite: false }, shown: true, enabled: true, described: false },
            { tag: "meeting, meetings off", entry: { isConference: true, remoteAddress: "sip:conf-1@example.org",
                                                     canFavorite: false }, meetingsOff: true, shown: false }
        ]
    }
    function test_callButton(data) {
        SettingsCpp.disableMeetingsFeature = !!data.meetingsOff
        const latch = createTemporaryObject(latchComponent, root)
        if (data.latch)
            verify(latch.take(data.latch))
        const list = make([data.entry], { dialLatch: latch }).list
        const button = part(list, 0, "callHistoryCallButton")
        compare(button.visible, data.shown)
        if (!data.shown)
            return
        compare(button.enabled, data.enabled)
        compare(button.Accessible.description, data.described ? "This caller can't be called back" : "")
        // The latch lets go: the button comes back.
        latch.release()
        compare(button.enabled, !data.described)
    }

    // A call-back hands the stored address, not a reformatted number, to the guard, once per
    // click, and takes no latch itself; without a guard nothing is dialled and nothing fails.
    function test_callBackGoesToTheGuard() {
        const asked = []
        const latch = createTemporaryObject(latchComponent, root)
        const list = make([{ remoteAddress: "\"Dana\" <sip:+15557654321@example.org>", displayName: "Dana" }],
                          { dialLatch: latch, dialGuard: address => { asked.push(address); return true } }).list
        const button = part(list, 0, "callHistoryCallButton")
        const activated = spy(list, "rowActivated")
        mouseClick(button)
        compare(asked, ["\"Dana\" <sip:+15557654321@example.org>"])
        compare(latch.target, "", "the owner's dispatch takes the latch, not the row")
        compare(activated.count, 0, "a press on the button does not open the details")
        list.dialGuard = null
        mouseClick(button)
        compare(asked.length, 1)
    }

    // The star shows the entry's favourite state, asks for the opposite, and is not a press on
    // the row; entries that cannot be favourites have none.
    function test_favorite() {
        const made = make([{ canFavorite: true }, { canFavorite: false, remoteAddress: "sip:anonymous@anonymous.invalid" }])
        const list = made.list
        const star = part(list, 0, "callHistoryFavoriteButton")
        verify(star.visible)
        compare(star.Accessible.name, "Add to favorites")
        const activated = spy(list, "rowActivated")
        mouseClick(star)
        compare(made.cores[0].favoriteRequests, [true])
        compare(star.Accessible.name, "Remove from favorites")
        compare(String(star.icon.source), String(AppIcons.starFill))
        mouseClick(star)
        compare(made.cores[0].favoriteRequests, [true, false])
        compare(activated.count, 0)
        verify(!part(list, 1, "callHistoryFavoriteButton").visible)
    }

    // The do-not-disturb badge shows on the entries declined while do-not-disturb was on.
    function test_dndBadge() {
        const list = make([{ isDnd: true }, { isDnd: false }]).list
        const badge = part(list, 0, "callHistoryDndBadge")
        verify(badge.visible)
        compare(badge.Accessible.name, "Declined while Do not disturb was on")
        verify(!part(list, 1, "callHistoryDndBadge").visible)
    }

    // A call a voicemail message was dropped into says so, and how it went; another row says
    // nothing of it.
    function test_voicemailDrop() {
        const list = make([{ voicemailDropText: "Voicemail dropped", isOutgoing: true }, {}]).list
        const mark = part(list, 0, "historyVoicemailDrop")
        verify(mark.visible)
        compare(mark.text, "Voicemail dropped")
        verify(!part(list, 1, "historyVoicemailDrop").visible)
    }

    // Privacy mode: the digits of every party and number line and of the accessible names are
    // masked, a meeting's name (a conference's party, from outside) as well, and a name without
    // digits never changes.
    function test_privacy() {
        const made = make([{ displayName: "Dana Doe", remoteNumber: "+15557654321", remoteAddress: "sip:+15557654321@example.org" },
                           { displayName: "5556781234", remoteAddress: "sip:5556781234@example.org", isNotConnected: true,
                             outcomeReason: 1, attemptCount: 1, isOutgoing: true },
                           { isConference: true, displayName: "Room 2024", remoteAddress: "sip:conf-2024@example.org",
                             canFavorite: false }])
        const list = made.list
        SettingsCpp.privacyMode = true
        compare(part(list, 0, "historyPartyName").text, "Dana Doe")
        const texts = [part(list, 0, "historyPartyNumber").text, part(list, 1, "historyPartyName").text,
                       part(list, 0, "callHistoryRow").Accessible.name, part(list, 1, "callHistoryRow").Accessible.name,
                       part(list, 1, "callHistoryCallButton").Accessible.name]
        for (const text of texts) {
            verify(!text.includes("5557654") && !text.includes("5556781"), text)
            verify(digitsOf(text).length <= 7, "at most the last three digits and the date's show: " + text)
        }
        verify(part(list, 1, "callHistoryCallButton").Accessible.name.startsWith("Call again "))
        compare(part(list, 2, "historyPartyName").text, "Room *024")
        SettingsCpp.privacyMode = false
        compare(part(list, 2, "historyPartyName").text, "Room 2024")
        compare(part(list, 0, "historyPartyNumber").text, "+15557654321")
        // Switched live, the texts keep their column's width: long ones still elide and wrap.
        frames.waitForRendering(list)
        compare(part(list, 0, "historyPartyNumber").width, part(list, 0, "historyPartyNumber").parent.width)
        compare(part(list, 1, "historyPartyName").width, part(list, 1, "historyPartyName").parent.width)
        compare(part(list, 1, "callHistoryCallButton").Accessible.name, "Call again 5556781234")
        compare(part(list, 0, "callHistoryCallButton").Accessible.name, "Call Dana Doe")
    }

    // Arrow keys walk the rows and draw the focus ring; Up on the first row leaves for the item
    // above, Down on the last stays; Right and Left move between a row and its call button.
    function test_keys() {
        const list = make([{}, {}, {}]).list
        list.forceActiveFocus()
        compare(list.currentIndex, 0)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 1)
        verify(list.lastFocusByNavigationKeyboard)
        verify(part(list, 1, "callHistoryRow").activeFocus)
        const ring = row(list, 1).children[0]
        compare(Finder.hex(ring.border.color), Finder.hex(DefaultStyle.focusRingColor))
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 2, "the last row stays current")
        keyClick(Qt.Key_Right)
        verify(part(list, 2, "callHistoryCallButton").activeFocus)
        keyClick(Qt.Key_Left)
        verify(part(list, 2, "callHistoryRow").activeFocus)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(list.currentIndex, 0)
        keyClick(Qt.Key_Up)
        verify(upStandIn.activeFocus, "Up on the first row goes to the item above")
        verify(!list.lastFocusByNavigationKeyboard)
        compare(list.currentIndex, 0)
    }

    // The current row moving far down the page (a search that leaves it there, the End of a
    // walk) is drawn at once: nothing glides after it (the view's own highlight, empty, glided
    // there at its default speed, redrawing the window for seconds).
    function test_currentRowMoveDrawsOnce() {
        const entries = []
        for (let i = 0; i < 20; ++i)
            entries.push({ displayName: "Party " + i })
        const list = make(entries).list
        compare(list.currentIndex, 0)
        const glider = list.highlightItem
        const from = glider ? glider.y : 0
        list.currentIndex = 19
        tryVerify(() => list.itemAtIndex(19) && list.itemAtIndex(19).children[0].visible, 5000,
                  "the new current row shows its background")
        wait(300)
        compare(glider ? glider.y : 0, from, "nothing moves after the current row")
        verify(list.contentY > 0, "the view shows the current row")
    }

    // Escape goes to the search field, or asks for the dialer while the details are shown.
    function test_escape_data() {
        return [
            { tag: "to the search", toDialer: false },
            { tag: "to the dialer", toDialer: true }
        ]
    }
    function test_escape(data) {
        const list = make([{}], { escapeReturnsToDialer: data.toDialer }).list
        const asked = spy(list, "escapeToDialerRequested")
        list.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(asked.count, data.toDialer ? 1 : 0)
        compare(searchStandIn.activeFocus, !data.toDialer)
    }

    // Menu and Shift+F10 on a row make it current and ask for its menu at that row.
    function test_contextMenuKeys_data() {
        return [
            { tag: "menu", key: Qt.Key_Menu, modifiers: Qt.NoModifier, asks: true },
            { tag: "shift+F10", key: Qt.Key_F10, modifiers: Qt.ShiftModifier, asks: true },
            { tag: "F10 alone", key: Qt.Key_F10, modifiers: Qt.NoModifier, asks: false }
        ]
    }
    function test_contextMenuKeys(data) {
        const list = make([{}, {}]).list
        const asked = spy(list, "contextMenuRequested")
        list.forceActiveFocus()
        keyClick(Qt.Key_Down)
        keyClick(data.key, data.modifiers)
        compare(asked.count, data.asks ? 1 : 0)
        if (data.asks) {
            compare(asked.signalArguments[0][0], part(list, 1, "callHistoryRow"))
            compare(list.currentIndex, 1)
        }
    }

    // A press on a row's text makes it current, opens it and takes the focus without the ring.
    function test_press() {
        const list = make([{}, {}]).list
        const activated = spy(list, "rowActivated")
        mousePress(part(list, 1, "historyPartyName"))
        mouseRelease(part(list, 1, "historyPartyName"))
        compare(list.currentIndex, 1)
        compare(activated.count, 1)
        compare(activated.signalArguments[0][0], 1)
        verify(list.activeFocus)
        verify(!list.lastFocusByNavigationKeyboard)
    }

    // Hovering names the party for a look-up (never a meeting's), and only one row is drawn
    // hovered at a time.
    function test_hover() {
        const list = make([{ remoteAddress: "sip:5550000001@example.org" }, { remoteAddress: "sip:5550000002@example.org" },
                           { isConference: true, remoteAddress: "sip:conf@example.org", canFavorite: false }],
                          { autoSelectFirst: false }).list
        const hovered = spy(list, "rowHovered")
        mouseMove(row(list, 0), 100, 10)
        mouseMove(row(list, 1), 100, 10)
        mouseMove(row(list, 2), 100, 10)
        compare(hovered.count, 2)
        compare(hovered.signalArguments[0][0], "sip:5550000001@example.org")
        compare(hovered.signalArguments[1][0], "sip:5550000002@example.org")
        const drawn = [0, 1, 2].filter(i => row(list, i).children[0].visible)
        compare(drawn, [2])
    }

    // A row that leaves the view is kept and shows the next entry that needs a row: it then
    // shows that entry alone, whatever kind of row it was (the taller outcome layout with its
    // "Call again", a named party's number line, a meeting), draws no hover of the row it was,
    // and the keyboard stays in the list when the focused row went.
    function test_reusedRows_data() {
        const named = { displayName: "Dana Doe", remoteNumber: "+15557654321", remoteAddress: "sip:+15557654321@example.org" }
        const failed = { remoteAddress: "sip:5556781234@example.org", displayName: "(555) 678-1234",
                         isNotConnected: true, outcomeReason: 2, attemptCount: 3, isOutgoing: true }
        const plain = { displayName: "5551234567" }
        const meeting = { isConference: true, displayName: "Weekly", remoteAddress: "sip:conf@example.org", canFavorite: false }
        return [
            { tag: "outcome rows become plain ones", before: [failed, failed], after: [named, plain],
              parties: ["Dana Doe", "5551234567"], numbers: ["+15557654321", null], outcomes: [null, null] },
            { tag: "plain rows become outcome ones", before: [named, plain], after: [failed, plain], render: "CallHistoryListView_reused",
              parties: ["(555) 678-1234", "5551234567"], numbers: [null, null], outcomes: ["Busy · 3 attempts", null] },
            { tag: "a meeting becomes a party", before: [meeting, named], after: [named, meeting],
              parties: ["Dana Doe", "Weekly"], numbers: ["+15557654321", null], outcomes: [null, null] },
            { tag: "the hovered row goes", before: [plain, named], after: [failed], hover: 1,
              parties: ["(555) 678-1234"], numbers: [null], outcomes: ["Busy · 3 attempts"] },
            { tag: "the focused row goes", before: [plain, named], after: [named, failed], focus: 1,
              parties: ["Dana Doe", "(555) 678-1234"], numbers: ["+15557654321", null], outcomes: [null, "Busy · 3 attempts"] }
        ]
    }
    function test_reusedRows(data) {
        // A model whose rows go and come (as the history's search does), not one replaced whole.
        const rows = createTemporaryObject(rowModelComponent, root)
        for (const e of data.before)
            rows.append({ core: createTemporaryObject(rowComponent, root, { core: createTemporaryObject(entryComponent, root, e) }) })
        const list = createTemporaryObject(listComponent, root, { searchBar: searchStandIn, navigationUpItem: upStandIn,
                                                                  autoSelectFirst: false, model: rows })
        verify(list)
        tryCompare(list, "count", data.before.length)
        frames.waitForRendering(list)
        const rowsBefore = [row(list, 0), row(list, 1)]
        mouseMove(root, root.width - 1, root.height - 1) // off the list
        if (data.hover !== undefined) {
            mouseMove(row(list, data.hover), 100, 10)
            compare(list.lastMouseContainsIndex, data.hover)
        }
        if (data.focus !== undefined) {
            list.forceActiveFocus()
            list.currentIndex = data.focus
            verify(part(list, data.focus, "callHistoryRow").activeFocus)
            list.currentIndex = -1
        }
        const cores = data.after.map(e => createTemporaryObject(entryComponent, root, e))
        // The rows a change lets go are pooled once it has made its own, and the pool is emptied
        // at the next layout that takes none: they come back for the change laid out right after.
        rows.remove(0, rows.count)
        for (let i = 0; i < cores.length; ++i)
            rows.append({ core: createTemporaryObject(rowComponent, root, { core: createTemporaryObject(entryComponent, root, {}) }) })
        list.forceLayout()
        rows.remove(0, rows.count)
        for (const c of cores)
            rows.append({ core: createTemporaryObject(rowComponent, root, { core: c }) })
        list.forceLayout()
        tryCompare(list, "count", cores.length)
        frames.waitForRendering(list)
        const rowsAfter = cores.map((c, i) => row(list, i))
        verify(rowsAfter.some(r => rowsBefore.indexOf(r) >= 0), "a row that went shows a new entry")
        // What a list made for these entries alone shows.
        const fresh = make(data.after, { autoSelectFirst: false }).list
        for (let i = 0; i < cores.length; ++i) {
            compare(part(list, i, "historyPartyName").text, data.parties[i])
            const number = part(list, i, "historyPartyNumber")
            compare(number.visible, data.numbers[i] !== null, "number line of row " + i)
            if (data.numbers[i] !== null)
                compare(number.text, data.numbers[i])
            const outcome = part(list, i, "historyOutcome")
            compare(outcome.visible, data.outcomes[i] !== null, "outcome line of row " + i)
            if (data.outcomes[i] !== null)
                compare(outcome.text, data.outcomes[i])
            compare(row(list, i).height, row(fresh, i).height, "height of row " + i)
            const button = part(list, i, "callHistoryCallButton")
            const freshButton = part(fresh, i, "callHistoryCallButton")
            compare(button.text, freshButton.text, "call button of row " + i)
            compare(button.width, freshButton.width, "call button width of row " + i)
            compare(button.Accessible.name, freshButton.Accessible.name)
            compare(part(list, i, "callHistoryFavoriteButton").visible, part(fresh, i, "callHistoryFavoriteButton").visible)
            if (i !== list.currentIndex) {
                compare(row(list, i).children[0].visible, false, "row " + i + " drawn as neither hovered nor current")
                verify(!row(list, i).activeFocus, "row " + i + " is not current and holds no focus")
            }
        }
        if (data.render)
            render(list, data.render)
        if (data.hover !== undefined)
            compare(list.lastMouseContainsIndex, -1, "no row is hovered where none is under the pointer")
        if (data.focus !== undefined)
            verify(list.activeFocus, "the keyboard stays in the list")
    }

    // Rows arriving select the first one unless the owner asks otherwise.
    function test_autoSelect_data() {
        return [{ tag: "on", auto: true, current: 0 }, { tag: "off", auto: false, current: -1 }]
    }
    function test_autoSelect(data) {
        const list = make([{}, {}], { autoSelectFirst: data.auto }).list
        compare(list.currentIndex, data.current)
    }

    // While a reload is under way no row shows, only the busy indicator.
    function test_loading() {
        const list = make([{}, {}]).list
        const busy = list.headerItem.children[0]
        verify(!busy.visible)
        compare(list.headerItem.height, 0)
        list.loading = true
        verify(busy.visible)
        verify(!row(list, 0).visible && !row(list, 1).visible)
        list.loading = false
        verify(!busy.visible)
        verify(row(list, 0).visible && row(list, 1).visible)
    }

    // The page: two screens of standard rows, at least 20, and half as much again per step;
    // a taller list raises the limit of a list still on its first page.
    function test_pageSize_data() {
        return [
            { tag: "900 tall", height: 900, page: 32, step: 48 },
            { tag: "300 tall", height: 300, page: 20, step: 30 }
        ]
    }
    function test_pageSize(data) {
        const list = createTemporaryObject(listComponent, root, { height: Utils.getSizeWithScreenRatio(data.height) })
        const proxy = Finder.findObject(list, "historyProxy")
        verify(proxy)
        compare(proxy.initialDisplayItems, data.page)
        compare(proxy.displayItemsStep, data.step)
        compare(proxy.maxDisplayItems, data.page)
        list.height = Utils.getSizeWithScreenRatio(1200)
        compare(proxy.initialDisplayItems, 43)
        compare(proxy.maxDisplayItems, 43)
    }

    // Ten wheel notches move the list ten steps of the platform's wheel lines (24 pixels a
    // line), as they move a settings page: notches close together and notches 30 ms apart alike,
    // down and back up, over the rows' own texts and buttons.
    function test_wheelSteps_data() {
        return [
            { tag: "notches close together", delay: 0 },
            { tag: "notches 30 ms apart", delay: 30 }
        ]
    }
    function test_wheelSteps(data) {
        const entries = []
        for (let i = 0; i < 40; ++i)
            entries.push({ displayName: "555000" + (1000 + i), remoteAddress: "sip:555000" + (1000 + i) + "@example.org" })
        const list = make(entries).list
        const step = Qt.styleHints.wheelScrollLines * 24
        verify(list.contentHeight - list.height > 12 * step, "room past the ten steps")
        const top = list.contentY
        for (let i = 0; i < 10; ++i)
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120, Qt.NoButton, Qt.NoModifier, data.delay)
        tryVerify(() => !list.moving)
        fuzzyCompare(list.contentY - top, 10 * step, 1)
        for (let i = 0; i < 10; ++i)
            mouseWheel(list, list.width / 2, list.height / 2, 0, 120, Qt.NoButton, Qt.NoModifier, data.delay)
        tryVerify(() => !list.moving)
        fuzzyCompare(list.contentY, top, 1)
    }

    function render(item: var, name: string): void {
        let done = false
        frames.waitForRendering(item)
        item.grabToImage(result => { done = result.saveToFile(renderDir + "/" + name + ".png") })
        tryVerify(() => done, 30000, "render " + name)
    }

    // Every kind of row, rendered with privacy mode off and on, for review.
    function test_render() {
        const S = TavrelEnums.CallStatus
        const latch = createTemporaryObject(latchComponent, root)
        const list = make([
            { displayName: "Dana Doe", remoteNumber: "+15557654321", remoteAddress: "sip:+15557654321@example.org", isFavorite: true },
            { remoteAddress: "sip:5556781234@example.org", isNotConnected: true, outcomeReason: 1, attemptCount: 3, isOutgoing: true,
              status: S.Aborted },
            { remoteAddress: "sip:alice@example.org", displayName: "alice", invalidNumber: true, isOutgoing: true, status: S.Aborted },
            { displayName: "5552223333", remoteAddress: "sip:5552223333@example.org", isMissed: true, status: S.Missed },
            { displayName: "5554445555", remoteAddress: "sip:5554445555@example.org", isDnd: true, status: S.Declined },
            { isConference: true, displayName: "Weekly 1:1", remoteAddress: "sip:conf-1@example.org", canFavorite: false },
            { remoteAddress: "sip:anonymous@anonymous.invalid", displayName: "Anonymous", canFavorite: false }
        ], { dialLatch: latch }).list
        const backdrop = createTemporaryObject(backdropComponent, root)
        list.parent = backdrop
        render(backdrop, "CallHistoryListView_rows")
        SettingsCpp.privacyMode = true
        render(backdrop, "CallHistoryListView_privacy")
    }
    Component {
        id: backdropComponent

        Rectangle {
            width: 480
            height: 600
            color: DefaultStyle.surfaceCanvas
        }
    }
}
