// The dial roads of the calls tab (the dialer, its pad, the history's search, rows and details,
// the new-call form) through the pre-dial gate and the one dial latch, and what the dialer says of
// the number in its field: checked by the INVITEs at the simulated parties, the questions, toasts
// and renders.
#include "CallsTabDriver.h"

class TestCallsTabDialing : public QObject, private CallsTabDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startCallsTab(u"rurucallstabdialing"_s, this); }
    void cleanupTestCase() { stopCallsTab(); }
    void init() { resetCallsTab(); }

    // Every dial path of the tab meets every answer of the gate, counted as INVITEs. The
    // answers: allow; confirm then "Call anyway", "Cancel", Escape, or a block arriving before
    // "Call anyway"; the two blocks; a gate that throws and no gate at all, which refuse.
    void dialPathsAndAnswers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("toast");
        const QString dnc = u"Not called: this number is on the do-not-call list."_s;
        const QString hours = u"Not called: it is outside calling hours there."_s;
        const QString unchecked = u"Not called: the number could not be checked before dialling."_s;
        struct Answer {
            const char *name, *answer, *then;
            int expected;
            QString toast;
        };
        const QList<Answer> answers{{"allow", "allow", "", 1, {}},
                                    {"call anyway", "confirm", "accept", 1, {}},
                                    {"cancel", "confirm", "reject", 0, {}},
                                    {"escape", "confirm", "escape", 0, {}},
                                    {"block before yes", "confirm", "block-accept", 0, dnc},
                                    {"do-not-call", "block-dnc", "", 0, dnc},
                                    {"outside hours", "block-hours", "", 0, hours},
                                    {"gate throws", "throws", "", 0, unchecked},
                                    {"no gate", "none", "", 0, unchecked}};
        int number = 5551000;
        for (const QString &path : {u"dialer"_s, u"dialer-return"_s, u"pad"_s, u"search"_s, u"row"_s, u"details"_s, u"form"_s}) {
            for (const Answer &a : answers) {
                // The full set on the dialer; the main answers on every other path.
                const QString name = QString::fromLatin1(a.name);
                if (path != u"dialer"_s && name != u"allow"_s && name != u"call anyway"_s && name != u"do-not-call"_s &&
                    name != u"no gate"_s)
                    continue;
                QTest::newRow(qPrintable(path + u", "_s + name))
                    << path << QString::fromLatin1(a.answer) << QString::fromLatin1(a.then) << a.expected << a.toast;
                Q_UNUSED(number)
            }
        }
    }
    void dialPathsAndAnswers() {
        QFETCH(QString, path);
        QFETCH(QString, answer);
        QFETCH(QString, then);
        QFETCH(int, expected);
        QFETCH(QString, toast);
        static int next = 5551000;
        const QString number = QString::number(++next);
        const int before = invites(number);
        setAnswer(answer);
        press(path, number);
        if (answer == u"confirm"_s && path == u"form"_s) {
            // The form's question is its window's.
            QVariant count, last;
            QTRY_VERIFY((QMetaObject::invokeMethod(m_window, "dialogCount", Q_RETURN_ARG(QVariant, count)), count.toInt() == 1));
            QMetaObject::invokeMethod(m_window, "lastDialog", Q_RETURN_ARG(QVariant, last));
            QObject *dialog = last.value<QObject *>();
            QCOMPARE(dialog->property("title").toString(), u"Call anyway?"_s);
            const bool firstAccepts = dialog->property("firstButtonAccept").toBool();
            const bool accept = then == u"accept"_s;
            click(dialog->property(firstAccepts == accept ? "firstButton" : "secondButton").value<QQuickItem *>());
            QTRY_VERIFY(!dialog->property("visible").toBool());
        } else if (answer == u"confirm"_s) {
            QObject *dialog = confirmDialog();
            QTRY_VERIFY(dialog->property("visible").toBool());
            QCOMPARE(dialog->property("title").toString(), u"Call anyway?"_s);
            // The button that dials is not the one a repeated Return would press.
            auto *cancel = dialog->property("firstButton").value<QQuickItem *>();
            QTRY_VERIFY(cancel->hasActiveFocus());
            QCOMPARE(cancel->property("text").toString(), u"Cancel"_s);
            if (path == u"dialer"_s && then == u"accept"_s)
                render(u"call-anyway"_s);
            if (then == u"block-accept"_s)
                m_gate->decision = Decision::BlockDnc;
            if (then == u"escape"_s) {
                key(Qt::Key_Escape);
            } else {
                auto *button = dialog->property(then == u"reject"_s ? "firstButton" : "secondButton").value<QQuickItem *>();
                click(button);
            }
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QVERIFY(page()->property("dispatch").value<QObject *>()->property("pending").toMap().isEmpty());
        }
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(invites(number) - before, expected, 20000);
        if (toast.isEmpty()) {
            QCOMPARE(toastCount(), 0);
        } else {
            QTRY_VERIFY(toastCount() > 0);
            QCOMPARE(lastToast().value(u"title"_s).toString(), u"Call not placed"_s);
            QCOMPARE(lastToast().value(u"description"_s).toString(), toast);
            QCOMPARE(lastToast().value(u"isSuccess"_s).toBool(), false);
            if (path == u"dialer"_s && answer == u"block-dnc"_s)
                render(u"block-toast"_s);
        }
        // A refusal takes no latch: the same number is free for the next press.
        if (expected == 0)
            QVERIFY(!latch()->holds(number));
        endCalls();
    }

    // A question replaced by a newer dial, or left open when the page goes, dials nothing; the
    // newer question dials once.
    void replacedAndGoneQuestions() {
        m_gate->decision = Decision::Confirm;
        QObject *dispatch = page()->property("dispatch").value<QObject *>();
        const int beforeA = invites(u"5555001"_s), beforeB = invites(u"5555002"_s), beforeC = invites(u"5555003"_s);
        bool placed = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "dialNumber", Q_RETURN_ARG(bool, placed), Q_ARG(QString, u"5555001"_s),
                                          Q_ARG(bool, false), Q_ARG(QVariant, QVariantMap())));
        const int first = dispatch->property("pending").toMap().value(u"id"_s).toInt();
        QVERIFY(QMetaObject::invokeMethod(page(), "dialNumber", Q_RETURN_ARG(bool, placed), Q_ARG(QString, u"5555002"_s),
                                          Q_ARG(bool, false), Q_ARG(QVariant, QVariantMap())));
        const QVariantMap second = dispatch->property("pending").toMap();
        QCOMPARE(second.value(u"target"_s).toString(), u"5555002"_s);
        QVERIFY(second.value(u"id"_s).toInt() != first);
        bool dialled = false;
        QVERIFY(QMetaObject::invokeMethod(dispatch, "answer", Q_RETURN_ARG(bool, dialled), Q_ARG(int, first), Q_ARG(bool, true)));
        QVERIFY(!dialled);
        QVERIFY(QMetaObject::invokeMethod(dispatch, "answer", Q_RETURN_ARG(bool, dialled),
                                          Q_ARG(int, second.value(u"id"_s).toInt()), Q_ARG(bool, true)));
        QVERIFY(dialled);
        QMetaObject::invokeMethod(confirmDialog(), "close");
        // The call to B opens its window, which takes the keyboard: it ends before typing on.
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"5555002"_s) - beforeB, 1, 20000);
        endCalls();

        typeInto(u"dialerNumberInput"_s, u"5555003"_s);
        click(u"dialerCallButton"_s);
        QTRY_VERIFY(confirmDialog()->property("visible").toBool());
        // The tab changes under the open question: the page and its question go.
        item(u"mainTabBar"_s)->setProperty("currentIndex", 1);
        QTRY_VERIFY(!page());
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"5555002"_s) - beforeB, 1, 20000);
        QCOMPARE(invites(u"5555001"_s) - beforeA, 0);
        QCOMPARE(invites(u"5555003"_s) - beforeC, 0);
        endCalls();
    }

    // The dialer's hide-my-number choice, taken at the press, travels to the INVITE as
    // "Privacy: id", and only then; a number pasted in one go is asked and dialled at once.
    void hideMyNumber_data() {
        QTest::addColumn<bool>("hide");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void hideMyNumber() {
        QFETCH(bool, hide);
        const QString number = hide ? u"5552001"_s : u"5552002"_s;
        const int before = invites(number);
        QQuickItem *toggle = item(u"hideMyNumberSwitch"_s);
        QVERIFY(toggle);
        if (hide)
            click(toggle);
        QTRY_COMPARE(toggle->property("checked").toBool(), hide);
        QQuickItem *field = item(u"dialerNumberInput"_s);
        // Pasted: the whole text arrives at once, then Call in the same turn.
        field->setProperty("text", u"sip:"_s + number + u"@example.org"_s);
        QTRY_COMPARE(field->property("text").toString(), number);
        bool placed = false;
        QVERIFY(QMetaObject::invokeMethod(item(u"alwaysReadyDialer"_s), "launchDialerCall", Q_RETURN_ARG(bool, placed)));
        QVERIFY(placed);
        QTRY_COMPARE_WITH_TIMEOUT(invites(number) - before, 1, 20000);
        QCOMPARE(lastInviteHeader(number, "Privacy"), hide ? u"id"_s : QString());
        endCalls();
    }

    // One latch across the tab's paths and the new-call form: presses on one number before the
    // first request is placed give one INVITE.
    void oneLatchAcrossPaths_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("dialer twice") << QStringList{u"dialer"_s, u"again-return"_s};
        QTest::newRow("row, dialer, form") << QStringList{u"row-click"_s, u"dialer-return"_s, u"form"_s};
    }
    void oneLatchAcrossPaths() {
        QFETCH(QStringList, paths);
        static int next = 5553000;
        const QString number = QString::number(++next);
        const int before = invites(number);
        // The SDK thread is held below: the history is written before.
        if (paths.contains(u"row-click"_s))
            showEntry(number);
        {
            SdkGate held;
            for (const QString &path : paths) {
                if (path.startsWith(u"dialer"_s) && rightPane() != u"alwaysReadyDialer"_s)
                    QVERIFY(QMetaObject::invokeMethod(page(), "resetToDialer"));
                if (path == u"again-return"_s) {
                    item(u"dialerNumberInput"_s)->forceActiveFocus();
                    key(Qt::Key_Return);
                } else {
                    press(path, number);
                }
            }
            QCOMPARE(latch()->target(), number);
            held.open();
        }
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(invites(number) - before, 1, 20000);
        QCOMPARE(invites(number) - before, 1);
        endCalls();
    }

    // The latch frees itself when the current call is the latched number in another written
    // form, when the request fails, or at the time-out; an incoming call leaves it in place.
    void latchReleases_data() {
        QTest::addColumn<QString>("release");
        QTest::newRow("current call, sip form") << u"call"_s;
        QTest::newRow("creation failed") << u"failure"_s;
        QTest::newRow("time-out") << u"time-out"_s;
        QTest::newRow("incoming call keeps it") << u"incoming"_s;
    }
    void latchReleases() {
        QFETCH(QString, release);
        static int next = 5554000;
        const QString number = u"+"_s + QString::number(++next);
        DialLatch *held = latch();
        // Long enough for the click to take the latch on a slow machine, short beside the wait;
        // put back whatever happens, so that a failed row does not shorten the next one.
        if (release == u"time-out"_s)
            held->setTimeoutMs(3000);
        const auto restoreTimeout = qScopeGuard([held] { held->setTimeoutMs(5000); });
        {
            SdkGate gate;
            QQuickItem *field = item(u"dialerNumberInput"_s);
            field->setProperty("text", number);
            QTRY_VERIFY(item(u"dialerCallButton"_s)->isEnabled());
            click(u"dialerCallButton"_s);
            QCOMPARE(held->target(), number);
            QVERIFY(!item(u"dialerCallButton"_s)->isEnabled());
            if (release == u"failure"_s)
                emit m_app->getCallList()->callCreateFailed(number);
            gate.open();
        }
        if (release == u"incoming"_s) {
            endCalls();
            // Held past any wait of a loaded machine: only the incoming call could let it go.
            held->setTimeoutMs(120000);
            QVERIFY(held->take(number));
            auto caller = party(u"5554999"_s);
            inSdk([&] { caller->call("alice", "example.org"); });
            QTRY_VERIFY_WITH_TIMEOUT(callsNb() > 0, 20000);
            settle();
            QCOMPARE(held->target(), number);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(held->target(), QString(), 20000);
        }
        endCalls();
    }

    // What the user aims at stays where it is while the dialer grows under it: the number
    // field and the keys do not move when the pre-dial card or a notice appears. Text the field
    // cannot dial is said under it, and Call stays disabled; the start of a number or code
    // being typed says nothing.
    void dialerStaysPutAndSaysWhy_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("a number with its card") << u"+442079460123"_s << QString();
        QTest::newRow("letters") << u"hello world!!"_s << u"Letters cannot be dialled: enter digits."_s;
        QTest::newRow("spaces") << u"01 23 45"_s
                                << u"This cannot be dialled: enter digits, with + only at the start, or a code such as *21#."_s;
        QTest::newRow("a plus being typed") << u"+"_s << QString();
        QTest::newRow("a code being typed") << u"*21"_s << QString();
    }
    void dialerStaysPutAndSaysWhy() {
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        QVERIFY(activate());
        QQuickItem *field = item(u"dialerNumberInput"_s);
        QQuickItem *key = item(u"numericPadKey5"_s);
        QVERIFY(field && key);
        QTRY_VERIFY(field->hasActiveFocus());
        const QPointF fieldAt = field->mapToScene(QPointF(0, 0));
        const QPointF keyAt = key->mapToScene(QPointF(0, 0));
        typeInto(u"dialerNumberInput"_s, typed);
        if (typed.startsWith(u"+44"_s))
            QTRY_VERIFY(shown(u"dialerPreDialPanel"_s));
        QTRY_COMPARE(shown(u"dialerNumberHint"_s), !hint.isEmpty());
        if (!hint.isEmpty()) {
            QCOMPARE(item(u"dialerNumberHint"_s)->property("text").toString(), hint);
            QVERIFY(!item(u"dialerCallButton"_s)->isEnabled());
            // Said where the user looks: right under the field, once the layout has placed the
            // hint it just showed (that comes with the next polish, before the frame is drawn).
            const auto gap = [&] {
                return item(u"dialerNumberHint"_s)->mapToScene(QPointF(0, 0)).y() - field->mapToScene(QPointF(0, field->height())).y();
            };
            QTRY_VERIFY2(gap() >= 0 && gap() < 40, qPrintable(QString::number(gap())));
        }
        QTest::qWait(400); // the card's quiet period and layout
        QCOMPARE(field->mapToScene(QPointF(0, 0)), fieldAt);
        if (hint.isEmpty())
            QCOMPARE(key->mapToScene(QPointF(0, 0)), keyAt);
        render(u"dialer-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // A number the gate refuses, with all the card knows of it: Call is dimmed from the moment
    // the card says so, and the whole card is in view without scrolling, its last row above
    // the foot of the page (it ran under the statistics strip, its last rows cut). Another
    // number brings Call back.
    void refusedNumberWithItsCard() {
        const QString refused = u"+12125550199"_s;
        m_gate->cache()->store(refused, R"({"lineType":"mobile","dnc":true,"bestTime":"Mornings","outgoingHealth":"poor",
            "history":{"lastCallAt":"2026-01-04T15:00:00Z","lastOutcome":"Not interested","attemptsToday":2,
                       "callbackAt":"2026-01-05T10:00:00Z"},"callingHours":{"start":"08:00","end":"20:00"}})", {});
        m_gate->decision = Decision::BlockDnc;
        QVERIFY(activate());
        typeInto(u"dialerNumberInput"_s, refused);
        QQuickItem *card = item(u"dialerPreDialPanel"_s);
        QVERIFY(card);
        QTRY_VERIFY(findVisual(card, u"preDialDncBanner"_s) && findVisual(card, u"preDialDncBanner"_s)->isVisible());
        QTRY_VERIFY(!item(u"dialerCallButton"_s)->isEnabled());
        QQuickItem *dialer = item(u"alwaysReadyDialer"_s);
        QQuickItem *lastRow = findVisual(card, u"preDialValue_health"_s);
        QVERIFY(dialer && lastRow && lastRow->isVisible());
        const qreal rowBottom = lastRow->mapToScene(QPointF(0, lastRow->height())).y();
        const qreal dialerBottom = dialer->mapToScene(QPointF(0, dialer->height())).y();
        QVERIFY2(rowBottom <= dialerBottom, qPrintable(u"last row ends at %1, the dialer at %2"_s.arg(rowBottom).arg(dialerBottom)));
        // Nothing of the dial card lies under the card.
        const QRectF cardRect(card->mapToScene(QPointF(0, 0)), card->size());
        const QRectF dialRect(item(u"dialCard"_s)->mapToScene(QPointF(0, 0)), item(u"dialCard"_s)->size());
        QVERIFY(!cardRect.intersects(dialRect));
        render(u"dialer-do-not-call"_s);

        m_gate->decision = Decision::Allow;
        key(Qt::Key_Backspace);
        QTRY_VERIFY(item(u"dialerCallButton"_s)->isEnabled());
        m_gate->cache()->clear();
    }

    // The dialer's line and card speak of the number in its field, or go: a do-not-call
    // refusal is not repeated under another number (whose card says another thing); the card
    // of a number given elsewhere (a call placed from the history becomes the current call)
    // does not stand under an empty field or another number, nor dim Call for it; the number
    // refused again brings its own line back.
    void dialerLinesFollowTheNumber() {
        const QSize before = m_window->size();
        m_window->resize(1600, 1000);
        auto restore = qScopeGuard([&] { m_window->resize(before); });
        const QString dnc = u"+12125550111"_s;
        const QString late = u"+12125550122"_s;
        const QString elsewhere = u"+12125550133"_s;
        m_gate->cache()->store(dnc, R"({"dnc":true,"lineType":"mobile"})", {});
        m_gate->cache()->store(late, R"({"lineType":"landline","callingHours":{"start":"00:00","end":"00:01"}})", {});
        m_gate->cache()->store(elsewhere, R"({"lineType":"mobile","dnc":true})", {});
        QQuickItem *notice = item(u"preDialBlockNotice"_s);
        QVERIFY(notice);
        const QString dncText = u"Not called: this number is on the do-not-call list."_s;
        const QString hoursText = u"Not called: it is outside calling hours there."_s;

        // Return dials what Call, dimmed for a refused number, would not.
        m_gate->decision = Decision::BlockDnc;
        press(u"dialer-return"_s, dnc);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->property("text").toString(), dncText);
        render(u"dialer-refused"_s);

        QQuickItem *field = item(u"dialerNumberInput"_s);
        field->setProperty("text", QString());
        m_gate->decision = Decision::BlockHours;
        typeInto(u"dialerNumberInput"_s, late);
        QTRY_VERIFY(shown(u"dialerPreDialPanel"_s));
        QTRY_VERIFY2(!notice->isVisible(), qPrintable(notice->property("text").toString()));
        render(u"dialer-other-number"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->property("text").toString(), hoursText);

        // The card given a number from elsewhere, the field empty or holding another.
        m_gate->decision = Decision::Allow;
        field->setProperty("text", QString());
        QTRY_VERIFY(!shown(u"dialerPreDialPanel"_s));
        QVERIFY(!notice->isVisible());
        m_preDial->showNumber(elsewhere);
        QTRY_VERIFY(m_preDial->property("active").toBool());
        QTest::qWait(100);
        QVERIFY2(!shown(u"dialerPreDialPanel"_s), "the card of another call stands under an empty field");
        render(u"dialer-after-a-call"_s);
        typeInto(u"dialerNumberInput"_s, u"5550100"_s);
        m_preDial->showNumber(elsewhere);
        QTest::qWait(100);
        QVERIFY(!shown(u"dialerPreDialPanel"_s));
        QTRY_VERIFY(item(u"dialerCallButton"_s)->isEnabled());
        field->setProperty("text", QString());
        typeInto(u"dialerNumberInput"_s, elsewhere);
        QTRY_VERIFY(shown(u"dialerPreDialPanel"_s));
        m_gate->cache()->clear();
    }

    // A number typed in the top search, which no contact answers, is offered in the list's
    // place: the number, its pre-dial card as the dialer shows it, Call and, with chat on,
    // Message for that number. Enter and Call go through the gate: the do-not-call number is
    // refused with the card telling why, an allowed one rings the party once. The number reads
    // as the dialer and the history present it, masked in privacy mode.
    void topSearchOffersTheNumber_data() {
        QTest::addColumn<bool>("chat");
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("presented"); // the refused number as the popup shows it
        QTest::newRow("chat off") << false << false << u"+12125550172"_s << u"12125550174"_s << u"(212) 555-0172"_s;
        QTest::newRow("chat on") << true << false << u"+12125550171"_s << u"12125550173"_s << u"(212) 555-0171"_s;
        QTest::newRow("privacy mode") << true << true << u"+12125550175"_s << u"12125550176"_s << u"(***) ***-*175"_s;
    }
    void topSearchOffersTheNumber() {
        QFETCH(bool, chat);
        QFETCH(bool, privacy);
        QFETCH(QString, refused);
        QFETCH(QString, allowed);
        QFETCH(QString, presented);
        const QSize before = m_window->size();
        m_window->resize(1600, 1000);
        const bool chatWas = settings()->getDisableChatFeature();
        settings()->setDisableChatFeature(!chat);
        const bool privacyWas = settings()->getPrivacyMode();
        settings()->setPrivacyMode(privacy);
        auto restore = qScopeGuard([&] {
            item(u"magicSearchBarInput"_s)->setProperty("text", QString());
            m_window->resize(before);
            settings()->setPrivacyMode(privacyWas);
            settings()->setDisableChatFeature(chatWas);
            settings()->setIsSaved(true);
            m_gate->cache()->clear();
        });
        m_gate->cache()->store(refused, R"({"dnc":true,"lineType":"mobile","bestTime":"Mornings"})", {});
        const int refusedBefore = invites(refused), allowedBefore = invites(allowed);
        QVERIFY(activate());

        m_gate->decision = Decision::BlockDnc;
        typeInto(u"magicSearchBarInput"_s, refused);
        QTRY_VERIFY(shown(u"searchTypedNumber"_s));
        QTRY_COMPARE(item(u"searchTypedNumberText"_s)->property("text").toString(), presented);
        QQuickItem *card = item(u"searchPreDialPanel"_s);
        QTRY_VERIFY(card && card->isVisible());
        QTRY_VERIFY(findVisual(card, u"preDialDncBanner"_s) && findVisual(card, u"preDialDncBanner"_s)->isVisible());
        // No Message beside Call, with chat on or off: a number's conversation has no place here.
        QVERIFY(!item(u"searchMessageNumberButton"_s));
        QVERIFY(shown(u"searchCallNumberButton"_s));
        QTRY_VERIFY(!item(u"searchCallNumberButton"_s)->isEnabled());
        // The number and the buttons beside it, not under them.
        QQuickItem *numberText = item(u"searchTypedNumberText"_s);
        const qreal numberEnd = numberText->mapToScene(QPointF(numberText->width(), 0)).x();
        QQuickItem *firstButton = item(u"searchCallNumberButton"_s);
        QTRY_VERIFY2(firstButton->mapToScene(QPointF(0, 0)).x() >= numberEnd,
                     qPrintable(u"the button at %1, the number ending at %2"_s.arg(firstButton->mapToScene(QPointF(0, 0)).x()).arg(numberEnd)));
        render(u"top-search-number-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        key(Qt::Key_Return);
        QTRY_VERIFY(toastCount() > 0);
        QCOMPARE(lastToast().value(u"description"_s).toString(), u"Not called: this number is on the do-not-call list."_s);
        settle();
        QCOMPARE(invites(refused) - refusedBefore, 0);
        m_window->setProperty("toasts", QVariantList());

        m_gate->decision = Decision::Allow;
        item(u"magicSearchBarInput"_s)->setProperty("text", QString());
        QTRY_VERIFY(!shown(u"searchTypedNumber"_s));
        typeInto(u"magicSearchBarInput"_s, allowed);
        QTRY_VERIFY(shown(u"searchTypedNumber"_s));
        QTRY_VERIFY(item(u"searchCallNumberButton"_s)->isEnabled());
        click(u"searchCallNumberButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(invites(allowed) - allowedBefore, 1, 20000);
        QCOMPARE(toastCount(), 0);
        endCalls();
        item(u"magicSearchBarInput"_s)->setProperty("text", QString());
    }

    // A number typed in one burst and acted on at once is the whole number, never the part the
    // search had settled on: the first digit settles alone, the search holds back its next
    // query, the rest arrives, and Enter or Call goes right after the last key. The
    // strip and its card show the whole number meanwhile; no call goes to the first digit.
    void topSearchActsOnTheWholeNumber_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("presented");
        QTest::newRow("Enter") << u"enter"_s << u"+12125550181"_s << u"(212) 555-0181"_s;
        QTest::newRow("Call") << u"call"_s << u"+12125550182"_s << u"(212) 555-0182"_s;
    }
    void topSearchActsOnTheWholeNumber() {
        QFETCH(QString, action);
        QFETCH(QString, number);
        QFETCH(QString, presented);
        const QSize before = m_window->size();
        m_window->resize(1600, 1000);
        const bool chatWas = settings()->getDisableChatFeature();
        settings()->setDisableChatFeature(false);
        QObject *bar = item(u"magicSearchBar"_s);
        QObject *delay = bar->findChild<QObject *>(u"delayTimer"_s);
        QVERIFY(delay);
        auto restore = qScopeGuard([&] {
            delay->setProperty("interval", 300);
            item(u"magicSearchBarInput"_s)->setProperty("text", QString());
            // The empty text settles before the next row types, else that row's first digit
            // settles on the same text as this one's and the list does not open again.
            (void)QTest::qWaitFor([&] { return bar->property("text").toString().isEmpty(); }, 5000);
            m_window->resize(before);
            settings()->setDisableChatFeature(chatWas);
            settings()->setIsSaved(true);
        });
        const QString first = number.left(2); // "+1"
        const int invitesBefore = invites(number), firstBefore = invites(first);
        QVERIFY(activate());
        typeInto(u"magicSearchBarInput"_s, first);
        QTRY_COMPARE(bar->property("text").toString(), first);
        QTRY_VERIFY(shown(u"searchTypedNumber"_s));
        QTRY_VERIFY(item(u"searchCallNumberButton"_s)->isEnabled());
        // The next query settles long after the action: what acts is what the field holds.
        delay->setProperty("interval", 600000);
        for (const QChar c : number.mid(first.size()))
            QTest::keyClick(m_window, c.toLatin1());
        QCOMPARE(item(u"magicSearchBarInput"_s)->property("text").toString(), number);
        QCOMPARE(bar->property("text").toString(), first);
        const QString stripText = item(u"searchTypedNumberText"_s)->property("text").toString();
        bool cardPresents = false;
        QVERIFY(QMetaObject::invokeMethod(bar->property("preDial").value<QObject *>(), "presents",
                                          Q_RETURN_ARG(bool, cardPresents), Q_ARG(QString, number)));
        if (action == u"enter"_s)
            key(Qt::Key_Return);
        else
            click(u"searchCallNumberButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(invites(number) - invitesBefore, 1, 20000);
        settle();
        QCOMPARE(invites(first) - firstBefore, 0);
        QCOMPARE(stripText, presented);
        QVERIFY2(cardPresents, "the card shows another number than the field's");
        endCalls();
    }

    // The new-call form asked to show the ongoing calls lists the calls other than the current
    // one, each past its setup with a transfer button whose click names that call; the section
    // goes when the calls do, and never shows while the form is not asked for it.
    void newCallFormTransferList() {
        for (const QString &user : {u"transfera"_s, u"transferb"_s}) {
            const auto far = party(user);
            inSdk([&] {
                tavrel::SimulatedCallParty::Script script;
                script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
                far->setScript(script);
            });
        }
        QQuickItem *panel = item(u"callSidePanel"_s);
        panel->setProperty("visible", true);
        QQuickItem *form = item(u"newCallPanel"_s);
        QVERIFY(form);
        QQuickItem *list = item(u"newCallTransferList"_s);
        QVERIFY(list);
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:transfera@example.org", false)); });
        QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 1, 20000);
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:transferb@example.org", false)); });
        QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 2, 20000);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QVERIFY(!shown(u"newCallTransferScroll"_s));
        form->setProperty("displayCurrentCalls", true);
        QTRY_VERIFY(shown(u"newCallTransferScroll"_s));
        QSignalSpy transfer(form, SIGNAL(transferCallToAnotherRequested(QVariant)));
        QVERIFY(transfer.isValid());
        QTRY_VERIFY(shown(u"callListTransferButton"_s));
        render(u"new-call-form-transfer"_s);
        click(u"callListTransferButton"_s);
        QTRY_COMPARE(transfer.count(), 1);
        auto *dest = transfer.first().at(0).value<QObject *>();
        QVERIFY(dest);
        QVERIFY(dest->property("core").value<QObject *>()->property("remoteAddress").toString().contains(u"transfera"_s));
        endCalls();
        QTRY_VERIFY(!shown(u"newCallTransferScroll"_s));
        form->setProperty("displayCurrentCalls", false);
        panel->setProperty("visible", false);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestCallsTabDialing>(argc, argv);
}

#include "tst_CallsTabDialing.moc"
