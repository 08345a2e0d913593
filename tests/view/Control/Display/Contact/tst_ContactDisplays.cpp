// The contact displays' rows over the real search on seeded contacts, the application object
// and the simulated network: the all-contacts list in a picker window and displays staged on it
// (plain texts, avatars, sections, keys and selection, menus, privacy, sharing, the account card
// and the contact layout), driven by object names, mouse and keys; checked by the toasts and
// questions, the files written, and renders. Their dialing is tst_ContactDisplaysDialing's.
#include "tests/view/Control/Display/Contact/ContactDisplaysFixture.h"
#include "tests/support/CrossThreadSpy.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestContactDisplays : public ContactDisplaysFixture {
    Q_OBJECT

    // Run at each change of a staged list's loading while a test watches it.
    std::function<void()> m_onLoadingChanged;

    // One step of 80 pixels down the picker's scrolling area, drawn before it returns: the list
    // lays its rows out (and takes them from its pool) when the window polishes, and a loaded
    // machine that drew less often than the steps came jumped the rows past each other unseen.
    // False at the list's end, and when no frame came (the test then fails).
    bool scrolledOneStep(QQuickItem *flick, CrossThreadSpy &drawn) {
        const qreal at = flick->property("contentY").toReal();
        const qreal next = std::min(at + 80, flick->property("contentHeight").toReal() - flick->height());
        if (next <= at)
            return false;
        flick->setProperty("contentY", next);
        drawn.clear();
        m_picker->requestUpdate();
        if (drawn.wait(5000))
            return true;
        QTest::qFail("no frame after a scroll step", __FILE__, __LINE__);
        return false;
    }

public slots:
    void noteLoadingChanged() {
        if (m_onLoadingChanged)
            m_onLoadingChanged();
    }

public:
    TestContactDisplays() : ContactDisplaysFixture(u"rurucontactdisplays"_s) {}

private slots:
    // Names with markup, an entity, a right-to-left override and an image aimed at a loopback
    // listener are shown as written and load nothing; searches for "lt", "amp" and "<" too.
    void plainContactText_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("markup") << u"Walt"_s << u"Walt <b>Bold</b>"_s << u"sip:5550204@example.org"_s;
        QTest::newRow("lt") << u"lt"_s << u"Walt <b>Bold</b>"_s << u"sip:5550204@example.org"_s;
        QTest::newRow("entity") << u"Tom"_s << u"Tom &amp; Jerry"_s << u"sip:5550205@example.org"_s;
        // Every address of example.org holds "amp": the row is loaded into the section.
        QTest::newRow("amp") << u"amp"_s << u"Tom &amp; Jerry"_s << u"sip:5550205@example.org"_s;
        QTest::newRow("bracket") << u"<"_s << u"Walt <b>Bold</b>"_s << u"sip:5550204@example.org"_s;
        QTest::newRow("override") << u"Evil"_s << Rlo + u"Evil Override"_s << u"sip:5550206@example.org"_s;
        QTest::newRow("image") << u"img"_s << u"<img src=\""_s + u"LOOPBACK"_s + u"\">"_s << u"sip:5550207@example.org"_s;
    }
    void plainContactText() {
        QFETCH(QString, search);
        QFETCH(QString, name);
        QFETCH(QString, address);
        name.replace(u"LOOPBACK"_s, loopback(u"name.png"_s));
        searchPicker(search);
        QQuickItem *r = contactRowFor(address);
        QVERIFY2(r, qPrintable(name));
        QCOMPARE(nameOf(r), name);
        auto *text = findVisual(r, u"contactPresentationName"_s);
        QVERIFY(text);
        // What the styled-text item draws, read back as plain text, is the name itself.
        QTextDocument drawn;
        drawn.setHtml(text->property("text").toString());
        QCOMPARE(drawn.toPlainText(), name);
        QCOMPARE(QAccessible::queryAccessibleInterface(findVisual(r, u"contactRow"_s))->text(QAccessible::Name), name);
        // The initial is plain text too.
        auto *initial = findVisual(r, u"contactInitial"_s);
        if (initial)
            QCOMPARE(initial->property("textFormat").toInt(), int(Qt::PlainText));
        QTest::qWait(100);
        QCOMPARE(m_requests, 0);
        render(m_picker, u"plain-text-"_s + QString::fromLatin1(QTest::currentDataTag()));
    }

    // Avatar letters and glyph, by name and privacy mode.
    void avatarInitials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<bool>("glyph");
        QTest::newRow("two words") << u"Jane Doe"_s << false << false << u"JD"_s << false;
        QTest::newRow("hyphen joins") << u"jean-pierre dupont"_s << false << false << u"JD"_s << false;
        QTest::newRow("dot splits") << u"john.smith"_s << false << false << u"JS"_s << false;
        QTest::newRow("one word") << u"Ann "_s << false << false << u"A"_s << false;
        QTest::newRow("number") << u"+33 6 12 34 56 78"_s << false << false << QString() << true;
        QTest::newRow("formatted number") << u"(555) 123-4567"_s << false << false << QString() << true;
        QTest::newRow("service code") << u"*21#"_s << false << false << QString() << true;
        QTest::newRow("extension") << u"x1234"_s << false << false << QString() << true;
        QTest::newRow("bullets") << u"•••• 567"_s << false << false << QString() << true;
        QTest::newRow("x name") << u"Xavier"_s << false << false << u"X"_s << false;
        QTest::newRow("room number") << u"Room 42"_s << false << false << u"R4"_s << false;
        QTest::newRow("plus words") << u"+Team Blue"_s << false << false << u"+B"_s << true;
        QTest::newRow("blank") << u"   "_s << false << false << QString() << true;
        QTest::newRow("withheld party") << u"Private number"_s << false << false << QString() << true;
        QTest::newRow("conference") << u"Jane Doe"_s << true << false << QString() << true;
        QTest::newRow("emoji") << u"\U0001F600 Smile"_s << false << false << u"\U0001F600"_s << false;
        QTest::newRow("markup") << u"<b>Bob</b> Ray"_s << false << false << u"<R"_s << false;
        // Privacy: the letters from the masked name, the glyph decision on the unmasked one.
        QTest::newRow("private name with number") << u"5551234567 Desk"_s << false << true << u"*D"_s << false;
    }
    void avatarInitials() {
        QFETCH(QString, name);
        QFETCH(bool, conference);
        QFETCH(bool, privacy);
        QFETCH(QString, initials);
        QFETCH(bool, glyph);
        settings()->setPrivacyMode(privacy);
        QQuickItem *avatar = stage("Avatar { width: 80; height: 80; asynchronous: false }");
        QVERIFY(avatar);
        avatar->setProperty("displayNameVal", name);
        avatar->setProperty("isConference", conference);
        QQuickItem *letters = nullptr;
        QTRY_VERIFY((letters = findVisual(avatar, u"avatarInitials"_s)));
        QTRY_COMPARE(letters->property("text").toString(), initials);
        QCOMPARE(letters->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem *glyphItem = avatar->findChild<QQuickItem *>(u"avatarGlyph"_s);
        QVERIFY(glyphItem);
        QCOMPARE(glyphItem->isVisible(), glyph);
    }

    // The face: a picture only from the avatars folder; file:, https: and a picture cleared
    // show initials; presence dot and rings.
    void avatarFaces() {
        searchPicker(QString());
        struct Face {
            QString address;
            bool picture;
        };
        const QList<Face> faces{{u"sip:5550211@example.org"_s, true}, {u"sip:5550212@example.org"_s, false},
                                {u"sip:5550213@example.org"_s, false}};
        QByteArray qml = "RowLayout { spacing: 12;";
        for (int i = 0; i < faces.size(); ++i)
            qml += " Avatar { objectName: \"face" + QByteArray::number(i) + "\"; Layout.preferredWidth: 100; Layout.preferredHeight: 100; asynchronous: false }";
        qml += " Avatar { objectName: \"secured\"; Layout.preferredWidth: 100; Layout.preferredHeight: 100; asynchronous: false; displayNameVal: \"Sec Ured\"; secured: true }";
        qml += " Avatar { objectName: \"breach\"; Layout.preferredWidth: 100; Layout.preferredHeight: 100; asynchronous: false; displayNameVal: \"Bre Ach\"; securityBreach: true }";
        qml += " Avatar { objectName: \"glyph\"; Layout.preferredWidth: 100; Layout.preferredHeight: 100; asynchronous: false; displayNameVal: \"+1 555 0100\" }";
        qml += " }";
        QQuickItem *rowOfFaces = stage(qml);
        QVERIFY(rowOfFaces);
        for (int i = 0; i < faces.size(); ++i) {
            QQuickItem *contactRow = contactRowFor(faces[i].address);
            QVERIFY2(contactRow, qPrintable(faces[i].address));
            QObject *contact = contactRow->property("searchResultItem").value<QObject *>();
            QQuickItem *avatar = rowOfFaces->findChild<QQuickItem *>(u"face%1"_s.arg(i));
            avatar->setProperty("contact", QVariant::fromValue(contact));
            QTRY_COMPARE(avatar->property("haveAvatar").toBool(), faces[i].picture);
            QQuickItem *initialsPage = avatar->findChild<QQuickItem *>(u"avatarInitialsPage"_s);
            QTRY_VERIFY(initialsPage);
            QCOMPARE(initialsPage->isVisible(), !faces[i].picture);
        }
        QQuickItem *secured = rowOfFaces->findChild<QQuickItem *>(u"secured"_s);
        QTRY_VERIFY(secured->findChild<QQuickItem *>(u"avatarSecurityRing"_s));
        QVERIFY(secured->findChild<QQuickItem *>(u"avatarSecurityRing"_s)->isVisible());
        QCOMPARE(secured->findChild<QQuickItem *>(u"avatarSecurityRing"_s)->property("border").value<QObject *>()
                     ->property("color").value<QColor>(), QColor(u"#4AA8FF"_s));
        QQuickItem *breach = rowOfFaces->findChild<QQuickItem *>(u"breach"_s);
        QCOMPARE(breach->findChild<QQuickItem *>(u"avatarSecurityRing"_s)->property("border").value<QObject *>()
                     ->property("color").value<QColor>(), QColor(u"#E53935"_s));
        render(m_picker, u"avatar-faces"_s);

        // A picture cleared shows the initials at once, and back.
        QObject *pia = contactRowFor(u"sip:5550211@example.org"_s)->property("searchResultItem").value<QObject *>();
        QObject *core = pia->property("core").value<QObject *>();
        QQuickItem *first = rowOfFaces->findChild<QQuickItem *>(u"face0"_s);
        core->setProperty("pictureUri", QString());
        QTRY_VERIFY(!first->property("haveAvatar").toBool());
        core->setProperty("pictureUri", u"image://avatar/pia.png"_s);
        QTRY_VERIFY(first->property("haveAvatar").toBool());
        QTest::qWait(100);
        QCOMPARE(m_requests, 0);
    }

    // The sections: a starred contact in Favorites and Contacts on an empty field, in Contacts
    // only after a key; the Contacts section's first page follows the list's height and grows by
    // half again at each end of scrolling; suggestions come once the contacts have run out. A
    // list of its own, so that no earlier test has grown its pages.
    void sections_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("short") << 400;
        QTest::newRow("tall") << 1600;
    }
    void sections() {
        QFETCH(int, height);
        QQuickItem *list = stage("AllContactListView { width: 560; showActions: true }");
        QVERIFY(list);
        list->setHeight(height);
        auto sectionOf = [list](const char *name) { return list->property(name).value<QQuickItem *>(); };
        QQuickItem *favorites = sectionOf("favoritesList");
        QQuickItem *contacts = sectionOf("contactsList");
        QQuickItem *suggestions = sectionOf("suggestionsList");
        QTRY_COMPARE(list->property("searchedText").toString(), u"*"_s);
        QTRY_COMPARE(favorites->property("count").toInt(), 1);
        const int firstPage = list->property("contactsInitialCount").toInt();
        // Twice the height in rows of 63 design units, at least 20.
        if (height == 400)
            QCOMPARE(firstPage, 20);
        else
            QVERIFY2(firstPage > 40, qPrintable(QString::number(firstPage)));
        QTRY_COMPARE(contacts->property("count").toInt(), firstPage);
        QCOMPARE(suggestions->property("count").toInt(), 0);
        if (height == 400)
            render(m_picker, u"sections-empty-field"_s);
        auto *flick = list->property("flickable").value<QQuickItem *>();
        const int step = firstPage * 3 / 2;
        const int total = 78; // the seeded contacts
        auto toEnd = [flick] {
            flick->setProperty("contentY", 0);
            QTest::qWait(50);
            flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        };
        toEnd();
        QTRY_COMPARE(contacts->property("count").toInt(), qMin(total, firstPage + step));
        // Scrolled to the end until every contact shows; then the suggestions start.
        for (int guard = 0; guard < 10 && suggestions->property("count").toInt() == 0; ++guard) {
            toEnd();
            QTest::qWait(100);
        }
        QTRY_VERIFY(suggestions->property("count").toInt() > 0);
        QCOMPARE(contacts->property("count").toInt(), total);
        if (height == 400) {
            toEnd();
            render(m_picker, u"sections-suggestions"_s);
        }

        // Favorites go at the first key, before the search answers.
        list->setProperty("searchBarText", u"Z"_s);
        QTRY_COMPARE(favorites->property("count").toInt(), 0);
        list->setProperty("searchBarText", u"Zoe"_s);
        QTRY_COMPARE(list->property("searchedText").toString(), u"Zoe"_s);
        QTRY_COMPARE(contacts->property("count").toInt(), 1);
        QCOMPARE(favorites->property("count").toInt(), 0);
    }

    // The rows of the text before stay where they stand while a search answers within
    // rowsHiddenAfter: no busy indicator flashes over them for a frame or two. A search that takes
    // longer hides them (not shown, not pressed, the indicator in their place) until it is done.
    void rowsThroughASearch() {
        QQuickItem *list = stage("AllContactListView { width: 560; height: 600; showActions: true }");
        QVERIFY(list);
        QTRY_COMPARE(list->property("searchedText").toString(), u"*"_s);
        QTRY_VERIFY(!list->property("loading").toBool());
        auto *contacts = list->property("contactsList").value<QQuickItem *>();
        QQuickItem *rows = contacts->parentItem();
        auto *busy = list->findChild<QQuickItem *>(u"contactsBusyIndicator"_s);
        QVERIFY(rows && busy);
        QTRY_VERIFY(contacts->property("count").toInt() > 0);
        QSignalSpy busyShown(busy, &QQuickItem::visibleChanged);
        QSignalSpy rowsFaded(rows, &QQuickItem::opacityChanged);
        QVERIFY(busyShown.isValid() && rowsFaded.isValid());

        // A real search, answered well within a minute.
        list->setProperty("rowsHiddenAfter", 60000);
        list->setProperty("searchBarText", u"a"_s);
        QTRY_COMPARE(list->property("searchedText").toString(), u"a"_s);
        QTRY_VERIFY(!list->property("loading").toBool());
        QCOMPARE(busyShown.count(), 0);
        QCOMPARE(rowsFaded.count(), 0);
        QVERIFY(!busy->isVisible());
        QVERIFY(rows->isEnabled() && rows->opacity() == 1);
        QVERIFY(contacts->property("count").toInt() > 0);

        // A search still running after the wait, held so by the list's own state.
        list->setProperty("rowsHiddenAfter", 50);
        list->setProperty("loading", true);
        QVERIFY(!list->property("rowsHidden").toBool());
        QTRY_VERIFY(list->property("rowsHidden").toBool());
        QVERIFY(busy->isVisible());
        QVERIFY(!rows->isEnabled());
        QCOMPARE(rows->opacity(), 0.0);
        list->setProperty("loading", false);
        QVERIFY(!list->property("rowsHidden").toBool());
        QVERIFY(!busy->isVisible());
        QVERIFY(rows->isEnabled() && rows->opacity() == 1);
    }

    // When loading falls, the count and the first row are the answer's, not the text before's:
    // a host that dials "the only contact shown" on Return reads them at that moment (the new-call
    // page once called the one contact of the empty field for a word nobody matched).
    void answerShownWhenLoadingFalls_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("one contact") << u"Zoe"_s << 1;
        QTest::newRow("nobody") << u"qqxqq"_s << 0;
    }
    void answerShownWhenLoadingFalls() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QQuickItem *list = stage("AllContactListView { width: 560; height: 600; showActions: true }");
        QVERIFY(list);
        QTRY_COMPARE(list->property("searchedText").toString(), u"*"_s);
        QTRY_VERIFY(!list->property("loading").toBool());
        QTRY_VERIFY(list->property("count").toInt() > 1);
        int countWhenDone = -1;
        bool firstRowWhenDone = false;
        QMetaObject::Connection watch = connect(list, SIGNAL(loadingChanged()), this, SLOT(noteLoadingChanged()));
        const auto detach = qScopeGuard([&] {
            disconnect(watch);
            m_onLoadingChanged = nullptr;
        });
        QVERIFY(watch);
        m_onLoadingChanged = [&] {
            if (list->property("loading").toBool())
                return;
            countWhenDone = list->property("count").toInt();
            QVariant first;
            QMetaObject::invokeMethod(list, "getFirstContact", Q_RETURN_ARG(QVariant, first));
            firstRowWhenDone = first.value<QObject *>() != nullptr;
        };
        list->setProperty("searchBarText", text);
        QTRY_COMPARE(list->property("searchedText").toString(), text);
        QCOMPARE(countWhenDone, count);
        QCOMPARE(firstRowWhenDone, count > 0);
    }

    // Up and Down move through a section and across to the next with rows, round the cycle;
    // selectContact loads rows until the address shows, and a suggestion gives -1.
    void keysAndSelection() {
        searchPicker(QString());
        QVERIFY(activate(m_picker));
        QQuickItem *favorites = section(u"favoritesList"_s);
        QQuickItem *contacts = section(u"contactsList"_s);
        QTRY_COMPARE(favorites->property("count").toInt(), 1);
        picker()->setProperty("focus", true);
        qobject_cast<QQuickItem *>(picker())->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_picker, Qt::Key_Down);
        QTRY_VERIFY(favorites->property("headerButton").value<QQuickItem *>()->hasActiveFocus());
        QTest::keyClick(m_picker, Qt::Key_Down);
        QTRY_COMPARE(favorites->property("currentIndex").toInt(), 0);
        QObject *highlighted = picker()->property("highlightedContact").value<QObject *>();
        QVERIFY(highlighted);
        // Down on the last favourite enters Contacts at its header, then its first row.
        QTest::keyClick(m_picker, Qt::Key_Down);
        QTRY_VERIFY(contacts->property("headerButton").value<QQuickItem *>()->hasActiveFocus());
        QTest::keyClick(m_picker, Qt::Key_Down);
        QTRY_COMPARE(contacts->property("currentIndex").toInt(), 0);
        QTest::keyClick(m_picker, Qt::Key_Down);
        QTRY_COMPARE(contacts->property("currentIndex").toInt(), 1);
        QTest::keyClick(m_picker, Qt::Key_Up);
        QTest::keyClick(m_picker, Qt::Key_Up);
        QTRY_COMPARE(contacts->property("currentIndex").toInt(), -1);
        QVERIFY(contacts->property("headerButton").value<QQuickItem *>()->hasActiveFocus());
        QCOMPARE(picker()->property("highlightedContact").value<QObject *>(), nullptr);
        // Up on the header goes to the last row of Favorites.
        QTest::keyClick(m_picker, Qt::Key_Up);
        QTRY_COMPARE(favorites->property("currentIndex").toInt(), 0);
        render(m_picker, u"keyboard-row"_s);

        // A contact beyond the first page: rows load until it shows; the highlight follows.
        int index = -1;
        QVERIFY(QMetaObject::invokeMethod(picker(), "selectContact", Q_RETURN_ARG(int, index),
                                          Q_ARG(QString, u"sip:bulk55@example.org"_s)));
        QVERIFY2(index >= 0, qPrintable(picker()->property("searchedText").toString() + u" "_s +
                                        QString::number(contacts->property("count").toInt())));
        QTRY_COMPARE(contacts->property("currentIndex").toInt(), index);
        QTRY_VERIFY(row(contacts, index));
        QCOMPARE(nameOf(row(contacts, index)), u"Bulk 055"_s);
        QTRY_COMPARE(picker()->property("highlightedContact").value<QObject *>()->property("core").value<QObject *>(),
                     row(contacts, index)->property("searchResultItem").value<QObject *>()->property("core").value<QObject *>());
        // A suggestion is no contact to select.
        QVERIFY(QMetaObject::invokeMethod(picker(), "selectContact", Q_RETURN_ARG(int, index), Q_ARG(QString, u"5550301"_s)));
        QCOMPARE(index, -1);
    }

    // Picker mode: a click toggles the contact's default address in the selection, with the
    // signals, and a tick on the row.
    void multiSelection() {
        searchPicker(u"Xena"_s);
        QObject *list = picker();
        list->setProperty("multiSelectionEnabled", true);
        list->setProperty("showActions", false);
        QSignalSpy added(list, SIGNAL(contactAddedToSelection(QString)));
        QSignalSpy removed(list, SIGNAL(contactRemovedFromSelection(QString)));
        QSignalSpy selected(list, SIGNAL(contactSelected(QVariant)));
        QVERIFY(added.isValid() && removed.isValid() && selected.isValid());
        QQuickItem *contacts = section(u"contactsList"_s);
        QVERIFY(onlyRow(contacts, u"Xena"_s));
        clickPickerRow(contacts, 0, selected);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), u"sip:5550203@example.org"_s);
        QCOMPARE(list->property("selectedContacts").toStringList(), QStringList{u"sip:5550203@example.org"_s});
        QTRY_VERIFY(findVisual(row(contacts, 0), u"contactSelectionTick"_s));
        render(m_picker, u"multi-selection"_s);
        clickPickerRow(contacts, 0, selected);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(selected.count(), 2);
        QVERIFY(list->property("selectedContacts").toStringList().isEmpty());
        // Adding an address already selected does nothing.
        QVERIFY(QMetaObject::invokeMethod(list, "addContactToSelection", Q_ARG(QString, u"sip:a@example.org"_s)));
        QVERIFY(QMetaObject::invokeMethod(list, "addContactToSelection", Q_ARG(QString, u"sip:a@example.org"_s)));
        QCOMPARE(added.count(), 2);
    }

    // A row the list takes back from its pool shows another contact, and its menu, made when
    // opened, acts on that contact: the entry stars the contact the row shows now, in the
    // address book. A row nobody points at holds no menu.
    void menuOfAReusedRow() {
        searchPicker(QString());
        QVERIFY(activate(m_picker));
        QQuickItem *contacts = section(u"contactsList"_s);
        QTRY_VERIFY(contacts->property("count").toInt() >= 20);
        // The rows made for the top, by the contact each showed then.
        QList<QPair<QPointer<QQuickItem>, QString>> made;
        for (int i = 0; i < contacts->property("count").toInt(); ++i)
            if (QQuickItem *r = row(contacts, i))
                made.append({r, nameOf(r)});
        QVERIFY(!made.isEmpty());
        auto *flick = picker()->property("flickable").value<QQuickItem *>();
        QPointer<QQuickItem> reused;
        QString firstName;
        // A step at a time, each drawn before the next.
        CrossThreadSpy drawn(m_picker, &QQuickWindow::frameSwapped);
        for (int step = 0; step < 60 && !reused && scrolledOneStep(flick, drawn); ++step) {
            // In view, not only made for the list's cache beyond it.
            const QRectF shownArea = flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height()));
            for (const auto &[item, shown] : std::as_const(made))
                if (item && item->isVisible() && shownArea.contains(item->mapRectToScene(item->boundingRect()))
                    && nameOf(item).startsWith(u"Bulk "_s) && nameOf(item) != shown) {
                    reused = item;
                    firstName = shown;
                    break;
                }
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(reused, "no row made for the top came back for another contact");
        QTRY_VERIFY(reused->isVisible());
        const QString name = nameOf(reused);
        QVERIFY2(name != firstName, qPrintable(name));
        QCOMPARE(part(reused, "friendPopup"), nullptr);
        const auto starredInBook = [&](const QString &contactName) {
            return inSdk([&] {
                for (const auto &contact : ToolModel::getAppFriendList()->getFriends())
                    if (contact->getName() == contactName.toStdString())
                        return contact->getStarred();
                return false;
            });
        };
        QVERIFY(!starredInBook(name));
        clickItem(m_picker, findVisual(reused, u"contactRow"_s), Qt::RightButton);
        QQuickItem *favourite = nullptr;
        QTRY_VERIFY((favourite = item(m_picker, u"contactMenuFavorite"_s)));
        QCOMPARE(favourite->property("text").toString(), u"Add to favorites"_s);
        clickItem(m_picker, favourite);
        QTRY_VERIFY(starredInBook(name));
        QVERIFY(!starredInBook(firstName));
        // Back as it was for the other cases: one favourite.
        QObject *core = reused->property("searchResultItem").value<QObject *>()->property("core").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(core, "lSetStarred", Q_ARG(bool, false)));
        QTRY_VERIFY(!starredInBook(name));
        QTRY_COMPARE(section(u"favoritesList"_s)->property("count").toInt(), 1);
    }

    // A menu that alone kept itself shown (the pointer left its row while it was open) goes when
    // it closes: released after its closing has run, never from inside it (no binding loop, no
    // object deleted in its own handler).
    void menuClosedAwayFromTheRow() {
        searchPicker(QString());
        QVERIFY(activate(m_picker));
        QQuickItem *contacts = section(u"contactsList"_s);
        QTRY_VERIFY(contacts->property("count").toInt() >= 1);
        // A row in view (the rows follow the model at the view's next polish).
        QQuickItem *r = nullptr;
        const auto shownRow = [&] {
            for (int i = 0; i < contacts->property("count").toInt(); ++i)
                if (QQuickItem *candidate = row(contacts, i); candidate && candidate->isVisible())
                    return candidate;
            return static_cast<QQuickItem *>(nullptr);
        };
        QTRY_VERIFY((r = shownRow()));
        QVERIFY(!r->property("hoveredRow").toBool());
        QVERIFY(QMetaObject::invokeMethod(r, "openMenuFromKeyboard"));
        QTRY_VERIFY(part(r, "friendPopup"));
        QVERIFY(QMetaObject::invokeMethod(r, "openMenuFromKeyboard"));
        auto *popup = part(r, "friendPopup")->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("visible").toBool());
        // The open menu alone keeps itself shown, as when the pointer left the row meanwhile.
        r->setProperty("menuWanted", false);
        QVERIFY(r->property("menuShown").toBool());
        QVERIFY(QMetaObject::invokeMethod(popup, "close"));
        QTRY_COMPARE(part(r, "friendPopup"), nullptr);
        QVERIFY(!r->property("menuShown").toBool());
    }

    // Rows scrolled out of view are put aside, hidden, and taken back for the contacts scrolled
    // into it: a row's name keeps its width all the while, so that no name is laid out again for
    // a width it had only while its row was put aside.
    void namesKeepTheirWidthThroughReuse() {
        searchPicker(QString());
        QVERIFY(activate(m_picker));
        QQuickItem *contacts = section(u"contactsList"_s);
        QTRY_VERIFY(contacts->property("count").toInt() >= 20);
        QVERIFY(QQuickTest::qWaitForPolish(m_picker));
        // The rows' names as made for the top, with the text each showed then.
        QList<QPair<QPointer<QQuickItem>, QString>> names;
        QList<QMetaObject::Connection> watches;
        QStringList changed;
        for (int i = 0; i < contacts->property("count").toInt(); ++i)
            if (QQuickItem *r = row(contacts, i)) {
                QQuickItem *name = findVisual(r, u"contactPresentationName"_s);
                QVERIFY(name && name->width() > 0);
                names.append({name, name->property("text").toString()});
                watches.append(connect(name, &QQuickItem::widthChanged, this, [&changed, name] {
                    changed << u"%1 to %2"_s.arg(name->property("text").toString()).arg(name->width());
                }));
            }
        QVERIFY(names.size() >= 10);
        auto *flick = picker()->property("flickable").value<QQuickItem *>();
        CrossThreadSpy drawn(m_picker, &QQuickWindow::frameSwapped);
        const auto reused = [&] {
            return std::any_of(names.cbegin(), names.cend(), [](const QPair<QPointer<QQuickItem>, QString> &name) {
                return name.first && name.first->isVisible() && name.first->property("text").toString() != name.second;
            });
        };
        // A step at a time, each drawn before the next, as far as the list goes.
        for (int step = 0; step < 80 && !reused(); ++step)
            if (!scrolledOneStep(flick, drawn))
                break;
        const bool rowTakenBack = reused();
        for (const auto &watch : std::as_const(watches))
            disconnect(watch);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(rowTakenBack, "no row made for the top came back for another contact");
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u", "_s)));
    }

    // Privacy on: no seeded number is drawn or named in clear; the call still goes to the raw
    // address.
    void privacy() {
        settings()->setPrivacyMode(true);
        searchPicker(u"Priya"_s);
        QQuickItem *contacts = section(u"contactsList"_s);
        QVERIFY(onlyRow(contacts, u"Priya"_s));
        QStringList drawn;
        texts(qobject_cast<QQuickItem *>(picker()), drawn);
        QVERIFY(!drawn.isEmpty());
        for (const QString &text : std::as_const(drawn)) {
            QVERIFY2(!text.contains(u"5550218"_s), qPrintable(text));
            QVERIFY2(!text.contains(u"15550218"_s), qPrintable(text));
        }
        render(m_picker, u"privacy-row"_s);
        const int before = invites(u"5550218"_s);
        clickItem(m_picker, part(row(contacts, 0), "callButton"));
        QTRY_COMPARE(invites(u"5550218"_s) - before, 1);
        endCalls();
    }

    // Share writes the raw vCard owner-only to the vCards folder and offers a mail link.
    void share() {
        settings()->setPrivacyMode(true);
        searchPicker(u"Sam"_s);
        QVERIFY(activate(m_picker));
        QQuickItem *contacts = section(u"contactsList"_s);
        QQuickItem *r = onlyRow(contacts, u"Sam"_s);
        QVERIFY(r);
        QQuickItem *area = findVisual(r, u"contactRow"_s);
        clickItem(m_picker, area, Qt::RightButton);
        QQuickItem *shareEntry = nullptr;
        QTRY_VERIFY((shareEntry = item(m_picker, u"contactMenuShare"_s)));
        render(m_picker, u"contact-menu"_s);
        const int mails = m_mail.urls.size();
        clickItem(m_picker, shareEntry);
        QTRY_COMPARE(m_mail.urls.size(), mails + 1);
        QVERIFY(m_mail.urls.last().toString().startsWith(u"mailto:"_s));
        QTRY_VERIFY(toastCount(m_picker) > 0);
        QCOMPARE(lastToast(m_picker).value(u"title"_s).toString(), u"VCard created"_s);
        const QString description = lastToast(m_picker).value(u"description"_s).toString();
        const QString prefix = u"VCard has been saved in "_s;
        QVERIFY2(description.startsWith(prefix), qPrintable(description));
        const QString path = description.mid(prefix.size());
        QVERIFY(path.startsWith(Paths::getVCardsPath()));
        QVERIFY(path.endsWith(u".vcf"_s));
        QFile file(path);
        QVERIFY2(file.exists(), qPrintable(path));
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw card, whatever privacy mode shows.
        const QByteArray card = file.readAll();
        QVERIFY2(card.contains("15550219"), card.constData());
        QMetaObject::invokeMethod(part(r, "friendPopup"), "close");
    }

    // The account card in the account list: its unread counter and voicemail badge follow the
    // account; its voicemail button calls the line's own box once for a double click, whatever
    // the gate says; the presence editor keeps the note within the account's limit.
    void accountCard() {
        auto *account = m_app->getAccountList()->getDefaultAccountCore().data();
        QVERIFY(account);
        QVERIFY(activate(m_mainWindow));
        QQuickItem *avatarButton = item(m_mainWindow, u"avatarButton"_s);
        QMetaObject::invokeMethod(avatarButton, "open");
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = item(m_mainWindow, u"accountRow"_s)));
        // The avatar's focus ring shows for the first focus it takes from the keyboard.
        {
            auto *avatar = card->findChild<QQuickItem *>(u"accountAvatarButton"_s);
            auto *ring = card->findChild<QQuickItem *>(u"accountAvatarFocusRing"_s);
            QVERIFY(avatar && ring);
            QVERIFY(!ring->isVisible());
            avatar->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(avatar->hasActiveFocus());
            QTRY_VERIFY(ring->isVisible());
            render(m_mainWindow, u"account-card-avatar-focus"_s);
            card->forceActiveFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(!ring->isVisible());
        }
        struct Unread {
            int count;
            QString shown;
        };
        for (const Unread &unread : {Unread{0, QString()}, Unread{5, u"5"_s}, Unread{99, u"99"_s}, Unread{100, u"99+"_s}}) {
            account->setUnreadNotifications(unread.count);
            QTRY_COMPARE(findVisual(card, u"accountUnreadSlot"_s) != nullptr, unread.count > 0);
            if (unread.count > 0)
                QCOMPARE(findVisual(card, u"accountUnreadCount"_s)->property("text").toString(), unread.shown);
        }
        // No address and no waiting message: no button.
        QVERIFY(!findVisual(card, u"accountVoicemail"_s));
        account->setProperty("showMwi", true);
        account->setProperty("voicemailCount", 5);
        QTRY_VERIFY(findVisual(card, u"accountVoicemail"_s));
        QTRY_VERIFY(findVisual(findVisual(card, u"accountVoicemail"_s), u"voicemailBadge"_s));
        render(m_mainWindow, u"account-card"_s);
        // Waiting messages without an address: the user is told, nothing is dialled.
        const int toasts = toastCount(m_mainWindow);
        clickItem(m_mainWindow, findVisual(card, u"voicemailButton"_s));
        QTRY_COMPARE(toastCount(m_mainWindow), toasts + 1);
        QCOMPARE(lastToast(m_mainWindow).value(u"description"_s).toString(), u"The voicemail URI is not defined."_s);

        account->setVoicemailAddress(u"sip:voicebox@example.org"_s);
        m_gate->decision = Decision::BlockDnc;
        const int before = invites(u"voicebox"_s);
        {
            SdkGate held;
            clickItem(m_mainWindow, findVisual(card, u"voicemailButton"_s));
            clickItem(m_mainWindow, findVisual(card, u"voicemailButton"_s));
            held.open();
        }
        waitSdkIdle();
        QTest::qWait(300);
        QTRY_COMPARE(invites(u"voicebox"_s) - before, 1);
        endCalls();
        account->setVoicemailAddress(QString());
        account->setProperty("showMwi", false);
        account->setUnreadNotifications(0);

        // The presence editor: 140 characters are kept, a 141st is refused; Save needs a text.
        QMetaObject::invokeMethod(avatarButton, "open");
        QTRY_VERIFY((card = item(m_mainWindow, u"accountRow"_s)));
        QQuickItem *pill = findVisual(card, u"accountRegistration"_s);
        QVERIFY(pill);
        QTRY_VERIFY(pill->isEnabled());
        QMetaObject::invokeMethod(pill, "open");
        QTRY_VERIFY(item(m_mainWindow, u"presenceList"_s));
        render(m_mainWindow, u"presence-list"_s);
        pill->setProperty("editCustomStatus", true);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = item(m_mainWindow, u"presenceNoteField"_s)));
        field->setProperty("text", QString());
        QVERIFY(!item(m_mainWindow, u"presenceNoteSave"_s)->isEnabled());
        const QString full(140, u'a');
        field->setProperty("text", full);
        QCOMPARE(field->property("text").toString(), full);
        QCOMPARE(item(m_mainWindow, u"presenceNoteCounter"_s)->property("text").toString(), u"140 / 140"_s);
        field->setProperty("text", full + u"b"_s);
        QCOMPARE(field->property("text").toString(), full);
        // A long paste is refused whole.
        field->setProperty("text", QString(500, u'c'));
        QCOMPARE(field->property("text").toString(), full);
        QVERIFY(item(m_mainWindow, u"presenceNoteSave"_s)->isEnabled());
        render(m_mainWindow, u"presence-editor"_s);
        QMetaObject::invokeMethod(pill, "close");
        QTRY_COMPARE(pill->property("editCustomStatus").toBool(), false);
        QMetaObject::invokeMethod(avatarButton, "close");
    }

    // Every rebuild of the account list replaces all its rows; the list opens right after one,
    // over and over, with the rows' badges changing. Its layout once kept a deleted row and
    // crashed here (shown at once when freed memory is overwritten:
    // ASAN_OPTIONS=max_free_fill_size=65536:free_fill_byte=255).
    void accountListAfterRebuilds() {
        QVERIFY(activate(m_mainWindow));
        QQuickItem *avatarButton = item(m_mainWindow, u"avatarButton"_s);
        for (int i = 0; i < 200; ++i) {
            if (i % 2 == 0)
                emit m_app->getAccountList()->lUpdate(false);
            if (i % 7 == 0)
                QTest::qWait(20);
            if (auto *account = m_app->getAccountList()->getDefaultAccountCore().data()) {
                account->setUnreadNotifications(i % 3 ? 0 : i);
                account->setProperty("showMwi", i % 2 == 0);
            }
            QMetaObject::invokeMethod(avatarButton, "open");
            if (i % 4 == 0)
                QTest::qWait(1);
            QMetaObject::invokeMethod(avatarButton, "close");
        }
        QMetaObject::invokeMethod(avatarButton, "open");
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = item(m_mainWindow, u"accountRow"_s)));
        QTRY_VERIFY(row->isVisible() && row->width() > 0 && row->height() > 0);
        if (auto *account = m_app->getAccountList()->getDefaultAccountCore().data()) {
            account->setUnreadNotifications(0);
            account->setProperty("showMwi", false);
        }
        QMetaObject::invokeMethod(avatarButton, "close");
    }

    // The contact header, wide and narrow: the note shows once, in the strip or the banner.
    void contactLayout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("wide") << 900 << false;
        QTest::newRow("breakpoint") << 756 << false;
        QTest::newRow("narrow") << 600 << true;
    }
    void contactLayout() {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        searchPicker(u"Zoe"_s);
        QObject *zoe = contactNamed(u"Zoe Star"_s);
        QVERIFY(zoe);
        zoe->property("core").value<QObject *>()->setProperty("presenceNote", u"Back at 3 <b>pm</b>"_s);
        QQuickItem *layout = stage("ContactLayout { height: 640; button.text: \"Edit\";"
                                   " bannerContent: [Text { text: \"Zoe Star\"; color: \"white\"; font.pixelSize: 20 }]"
                                   " secondLineContent: [Text { text: \"second line\"; color: \"white\" }]"
                                   " content: [Rectangle { color: \"#202020\" }] }");
        QVERIFY(layout);
        layout->setWidth(width);
        layout->setProperty("contact", QVariant::fromValue(zoe));
        QTRY_COMPARE(layout->property("useVerticalLayout").toBool(), stacked);
        auto *strip = layout->findChild<QQuickItem *>(u"presenceNoteStrip"_s);
        auto *stackedNote = layout->findChild<QQuickItem *>(u"stackedPresenceNote"_s);
        QVERIFY(strip && stackedNote);
        QTRY_COMPARE(strip->isVisible(), !stacked);
        QCOMPARE(stackedNote->isVisible(), stacked);
        QCOMPARE(layout->findChild<QQuickItem *>(u"contactSecondLine"_s)->isVisible(), stacked);
        auto *note = (stacked ? stackedNote : strip)->findChild<QQuickItem *>(u"presenceNoteText"_s);
        QCOMPARE(note->property("text").toString(), u"Back at 3 <b>pm</b>"_s);
        QCOMPARE(note->property("textFormat").toInt(), int(Qt::PlainText));
        // The picker hides behind the stage's header in these renders.
        m_picker->property("stage").value<QQuickItem *>()->setZ(10);
        render(m_picker, u"contact-layout-"_s + QString::fromLatin1(QTest::currentDataTag()));
        zoe->property("core").value<QObject *>()->setProperty("presenceNote", QString());
        QTRY_VERIFY(!strip->isVisible() && !stackedNote->isVisible());
        m_picker->property("stage").value<QQuickItem *>()->setZ(0);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestContactDisplays>(argc, argv);
}

#include "tst_ContactDisplays.moc"
