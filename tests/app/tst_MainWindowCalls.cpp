// The signed-in main window's calls and what shows over it, on the real application over the
// simulated engine, driven by object name: a listed contact's call through the pre-dial gate and
// the window's latch, counted in INVITEs at the simulated party; the banner of a call in progress
// and the calls window it brings; the after-call form beside or over the page, and the toasts
// ("Saved", a transfer's, piled ones) clear of it; renders of each.
#include "tests/app/MainWindowFixture.h"
#include "tool/predial/PreDialGate.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/IContextFetcher.h"
#include "core/outcome/IOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "core/call/CallList.h"
#include "core/predial/PreDialCore.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "tests/app/ScriptedGate.h"
#include "tests/support/SdkGate.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// The platform's side of the after-call form, behind its two ports: the context of every
// ended call offers three outcomes, and each outcome posted is kept.
class ThreeOutcomes : public IContextFetcher {
public:
    void fetch(const QString &, Completion done) override {
        QTimer::singleShot(0, [done] {
            done(true, R"({"outcomes":[{"id":"sale","label":"Sale"},{"id":"callback","label":"Call back later"},)"
                       R"({"id":"no-answer","label":"No answer"}],"destinationTimeZone":"Europe/Paris"})");
        });
    }
};
class PostedOutcomes : public IOutcomeSender {
public:
    QList<QByteArray> bodies;
    void send(const QString &, const QByteArray &body, const QByteArray &, Completion done) override {
        bodies << body;
        QTimer::singleShot(0, [done] { done(200); });
    }
};
// An after-call form of the test's own over those ports, its queue in a folder of its own.
struct OwnAfterCallForm {
    QTemporaryDir dir;
    ThreeOutcomes contexts;
    PostedOutcomes posted;
    OutcomeQueue queue{&posted, dir.filePath(u"pending.json"_s)};
    AfterCallOutcomeCore form{&contexts, &queue};
};
} // namespace

class TestMainWindowCalls : public MainWindowFixture {
    Q_OBJECT

    // The window's after-call panel, showing the test's own form in place of the application's.
    QQuickItem *showInAfterCallPanel(OwnAfterCallForm &own) {
        auto *panel = window()->property("afterCallPanel").value<QQuickItem *>();
        if (panel)
            panel->setProperty("core", QVariant::fromValue<QObject *>(&own.form));
        return panel;
    }

    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();

    QVariantMap lastToast() {
        return inWindow(u"(l => ({ title: l[l.length - 1].title, description: l[l.length - 1].description,"
                        " isSuccess: l[l.length - 1].isSuccess }))(popupLayout.popupList)"_s)
            .toMap();
    }
    // The newest confirmation popup of the window, answered by its role: with a title the
    // second button accepts.
    void answerConfirmation(bool accept) {
        const auto newestOpen = [this]() -> QObject * {
            const auto popups = window()->findChildren<QObject *>(u"confirmationPopup"_s);
            for (auto it = popups.crbegin(); it != popups.crend(); ++it)
                if ((*it)->property("opened").toBool())
                    return *it;
            return nullptr;
        };
        QObject *popup = nullptr;
        QTRY_VERIFY((popup = newestOpen()));
        QVERIFY(!popup->property("title").toString().isEmpty());
        auto *button = popup->property(accept ? "secondButton" : "firstButton").value<QQuickItem *>();
        QVERIFY(button);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_VERIFY(!popup->property("opened").toBool());
    }
    int invites(const QString &user) {
        return inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, user.toStdString(), "example.org");
            return int(party->invites().size());
        });
    }
    void ringingParty(const QString &user) {
        inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, user.toStdString(), "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Ring;
            party->setScript(script);
        });
    }

public:
    TestMainWindowCalls() : MainWindowFixture(u"rurumainwindowcalls"_s) {}

private slots:
    // "Saved" answers a save that wrote the edits out; a page marking the settings saved, as
    // every settings page does when it opens, is no save.
    void savedToastAnswersASave() {
        SettingsCore *settings = m_app->getSettings().data();
        QVERIFY(settings);
        const int before = toastCount();
        settings->setIsSaved(false);
        settings->setIsSaved(true);
        QCoreApplication::processEvents();
        QCOMPARE(toastCount(), before);
        settings->setHideFps(!settings->getHideFps());
        settings->save();
        QTRY_COMPARE(toastCount(), before + 1);
        QCOMPARE(lastToast().value(u"title"_s).toString(), u"Saved"_s);
        QVERIFY(lastToast().value(u"isSuccess"_s).toBool());
        settings->setHideFps(!settings->getHideFps());
        settings->save();
        QTRY_VERIFY(settings->isSaved());
    }

    // A listed contact's call passes the pre-dial gate and the window's latch: each answer of
    // the gate, "Call anyway" asking the gate again, a second request while the first is in
    // flight; the line's own voicemail box is dialled whatever the gate says, with the latch.
    void contactCallsPassTheGate_data() {
        QTest::addColumn<int>("decision");
        QTest::addColumn<QString>("answer"); // the user's answer to "Call anyway?", if asked
        QTest::addColumn<int>("laterDecision"); // the gate's answer when asked again
        QTest::addColumn<bool>("voicemailBox");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("toast"); // a word of the error toast, if one shows
        using D = PreDialGate::Decision;
        QTest::newRow("allow") << int(D::Allow) << QString() << int(D::Allow) << false << 1 << QString();
        QTest::newRow("do-not-call") << int(D::BlockDnc) << QString() << int(D::BlockDnc) << false << 0 << u"do-not-call"_s;
        QTest::newRow("outside hours") << int(D::BlockHours) << QString() << int(D::BlockHours) << false << 0 << u"hours"_s;
        QTest::newRow("confirm, call anyway") << int(D::Confirm) << u"accept"_s << int(D::Confirm) << false << 1 << QString();
        QTest::newRow("confirm, cancel") << int(D::Confirm) << u"reject"_s << int(D::Confirm) << false << 0 << QString();
        QTest::newRow("blocked before call anyway")
            << int(D::Confirm) << u"accept"_s << int(D::BlockDnc) << false << 0 << u"do-not-call"_s;
        QTest::newRow("own voicemail box") << int(D::BlockDnc) << QString() << int(D::BlockDnc) << true << 1 << QString();
    }
    void contactCallsPassTheGate() {
        QFETCH(int, decision);
        QFETCH(QString, answer);
        QFETCH(int, laterDecision);
        QFETCH(bool, voicemailBox);
        QFETCH(int, calls);
        QFETCH(QString, toast);
        if (inSdk([&] { return int(m_core->getAccountList().size()); }) == 0) {
            const auto line = addLine("dee");
            QVERIFY(line);
            QTRY_COMPARE_WITH_TIMEOUT(inSdk([&] { return line->getState(); }), tavrel::RegistrationState::Ok, 20000);
        }
        auto *preDial = new PreDialCore(m_gate, nullptr, window());
        QVERIFY(window()->setProperty("preDial", QVariant::fromValue<QObject *>(preDial)));
        // The calls below the screens ask the same gate.
        PreDialGate::setShared(m_gate);
        const auto restore = qScopeGuard([this] { PreDialGate::setShared(m_app->preDialGate()); });
        static int serial = 0;
        const QString user = u"+155501%1"_s.arg(60 + serial++);
        const QString address = u"sip:%1@example.org"_s.arg(user);
        ringingParty(user);
        QTRY_VERIFY(inWindow(u"accountProxy && accountProxy.getAll().length === 1"_s).toBool());
        inWindow(u"accountProxy.getAll()[0].core.voicemailAddress = \"%1\""_s.arg(voicemailBox ? address : QString()));
        // The line's own box as the SDK holds it, which the calls below the screens compare with.
        inSdk([&] {
            const auto account = m_core->getAccountList().front();
            auto params = account->getParams()->clone();
            params->setVoicemailAddress(voicemailBox ? m_core->interpretUrl(address.toStdString(), false) : nullptr);
            account->setParams(params);
        });
        m_gate->decision = PreDialGate::Decision(decision);
        // The earlier rows' toasts closed first: one that times out during this row would
        // otherwise read as one fewer.
        inWindow(u"(() => { while (popupLayout.popupList.length) removeFromPopupLayout(0); return 0 })()"_s);
        QTRY_COMPARE(toastCount(), 0);
        const int toastsBefore = toastCount();
        const QString call = u"mainWindow.startCallWithContact({ core: { fullName: \"%2\", defaultAddress: \"%1\","
                             " allAddresses: [{ label: \"Work\", address: \"%1\" }], phoneNumbers: [] } }, false)"_s
                                 .arg(address, ContactName);
        {
            // Both requests reach the window before the SDK thread has seen the first.
            SdkGate held;
            inWindow(call);
            if (!answer.isEmpty()) {
                m_gate->decision = PreDialGate::Decision(laterDecision);
                answerConfirmation(answer == u"accept"_s);
            }
            inWindow(call);
            if (!answer.isEmpty() && calls == 0 && laterDecision == int(PreDialGate::Decision::Confirm)) {
                // Nothing was dialled, so the second request asks again; it is turned down too.
                answerConfirmation(false);
            }
            held.open();
        }
        waitSdkIdle();
        QTRY_COMPARE(invites(user), calls);
        QCoreApplication::processEvents();
        QCOMPARE(invites(user), calls);
        if (toast.isEmpty()) {
            QCOMPARE(toastCount(), toastsBefore);
        } else {
            QVERIFY(toastCount() > toastsBefore);
            QVERIFY(!lastToast().value(u"isSuccess"_s).toBool());
            QVERIFY2(lastToast().value(u"description"_s).toString().contains(toast),
                     qPrintable(lastToast().value(u"description"_s).toString()));
        }
        {
            // The diagnostics a user sends name nobody.
            QMutexLocker lock(&navMutex);
            QVERIFY2(linesNamingContact.isEmpty(), qPrintable(linesNamingContact.join(u'\n')));
        }
        inWindow(u"accountProxy.getAll()[0].core.voicemailAddress = \"\""_s);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        inWindow(u"dialLatch.release()"_s);
        window()->setProperty("preDial", QVariant::fromValue<QObject *>(m_app->getPreDial()));
        delete preDial;
        waitSdkIdle();
    }

    // The after-call form covers none of the dialer's field, keys and Call button, nor the
    // statistics strip: beside the page in a column of its own when the window is wide, over the
    // lists when it is narrow. The strip beside it keeps its figures apart, each label clear of
    // the figure before it. A toast stacks above it and leaves it its Save button and the
    // keyboard; digits pick, Enter saves and the outcome is posted.
    void afterCallFormKeepsClear_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("wide") << 1400 << 820;
        QTest::newRow("desktop") << 1600 << 1000;
        QTest::newRow("small desktop") << 1280 << 1000;
        // Too narrow for a column of its own beside the calls page on a common screen, as a
        // small laptop's window (where the line falls depends on the screen's scale).
        QTest::newRow("narrow") << 1000 << 820;
    }
    void afterCallFormKeepsClear() {
        QFETCH(int, width);
        QFETCH(int, height);
        const QSize before = window()->size();
        const auto resize = qScopeGuard([&] { window()->resize(before); });
        window()->resize(width, qMax(window()->minimumHeight(), height));
        QTRY_COMPARE(window()->width(), width);
        if (inSdk([&] { return int(m_core->getAccountList().size()); }) == 0) {
            const auto line = addLine("fay");
            QVERIFY(line);
            QTRY_COMPARE_WITH_TIMEOUT(inSdk([&] { return line->getState(); }), tavrel::RegistrationState::Ok, 20000);
        }
        QVERIFY(QMetaObject::invokeMethod(window(), "showPage", Q_ARG(QString, u"mainPage"_s)));
        clickAnywhere(u"mainTab0"_s);
        QTRY_COMPARE(innerPage(), u"callsPage"_s);
        inWindow(u"for (const toast of popupLayout.popupList.slice()) toast.close()"_s);
        QTRY_COMPARE(toastCount(), 0);
        OwnAfterCallForm own;
        QVERIFY(own.dir.isValid());
        AfterCallOutcomeCore &form = own.form;
        const PostedOutcomes &posted = own.posted;
        auto *panel = showInAfterCallPanel(own);
        QVERIFY(panel);
        const auto restore = qScopeGuard([&] { panel->setProperty("core", QVariant::fromValue<QObject *>(m_app->getAfterCallOutcome())); });
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        form.onCallEnded(u"call-after"_s, true);
        QTRY_VERIFY(panel->isVisible());
        QTRY_VERIFY(panel->hasActiveFocus());

        const auto rectOf = [](QQuickItem *item) { return QRectF(item->mapToScene(QPointF(0, 0)), item->size()); };
        QTRY_VERIFY(anywhere(u"dialerCallButton"_s) && anywhere(u"dialerCallButton"_s)->isVisible());
        const QRectF card = rectOf(panel);
        QVERIFY2(QRectF(QPointF(0, 0), window()->size()).contains(card), "the form lies whole in the window");
        for (const QString &name : {u"dialCard"_s, u"dialerNumberInput"_s, u"embeddedNumericPad"_s, u"dialerCallButton"_s,
                                    u"agentStatsStrip"_s}) {
            QQuickItem *covered = anywhere(name);
            QVERIFY2(covered && covered->isVisible(), qPrintable(name));
            // Laid out again once the form shows: the page gives up the form's column.
            QTRY_VERIFY2(!rectOf(covered).intersects(card),
                     qPrintable(u"%1 at %2,%3 %4x%5; the form at %6,%7 %8x%9"_s.arg(name)
                                    .arg(rectOf(covered).x()).arg(rectOf(covered).y()).arg(rectOf(covered).width())
                                    .arg(rectOf(covered).height()).arg(card.x()).arg(card.y()).arg(card.width()).arg(card.height())));
        }
        // The strip with the figures of a busy day, in the wrap-up status. Its groups (status,
        // figures, target) in the order drawn: each starts clear of the one before, by more than
        // the space inside a group between a label and its figure.
        QQuickItem *strip = anywhere(u"agentStatsStrip"_s);
        QQuickItem *stripRow = anywhere(u"agentStatsRow"_s);
        QVERIFY(strip && stripRow);
        const QVariant liveStats = strip->property("stats");
        const auto restoreStats = qScopeGuard([&] { strip->setProperty("stats", liveStats); });
        strip->setProperty("stats", QVariantMap{{u"hasData"_s, true},
                                                {u"status"_s, u"wrap_up"_s},
                                                {u"statusText"_s, u"Wrap-up"_s},
                                                {u"callsTodayText"_s, u"128"_s},
                                                {u"connectedCallsText"_s, u"96"_s},
                                                {u"connectRateText"_s, u"75%"_s},
                                                {u"talkTimeText"_s, u"6h 42m"_s},
                                                {u"targetText"_s, u"128 of 150 calls"_s},
                                                {u"targetProgress"_s, 0.85}});
        const auto groupsApart = [&] {
            QQuickItem *previous = nullptr;
            for (QQuickItem *group : stripRow->childItems()) {
                if (!group->isVisible() || group->objectName() == u"agentStatsDivider"_s || group->width() <= 0)
                    continue;
                if (previous && rectOf(group).left() - rectOf(previous).right() < 12)
                    return false;
                previous = group;
            }
            return previous != nullptr;
        };
        const auto stripLayout = [&] {
            QStringList items;
            for (QQuickItem *child : stripRow->childItems())
                if (child->isVisible())
                    items << u"%1 %2+%3"_s.arg(child->objectName()).arg(child->x()).arg(child->width());
            return u"strip %1 wide: "_s.arg(stripRow->width()) + items.join(u", "_s);
        };
        QTRY_COMPARE(anywhere(u"agentStatsTarget"_s)->property("text").toString(), u"128 of 150 calls"_s);
        // Laid out for the new figures: a frame drawn.
        QVERIFY(!window()->grabWindow().isNull());
        QVERIFY2(groupsApart(), qPrintable(stripLayout()));
        QVERIFY(QMetaObject::invokeMethod(window(), "showInformationPopup", Q_ARG(QVariant, u"Saved"_s),
                                          Q_ARG(QVariant, u"Changes have been saved"_s), Q_ARG(QVariant, true)));
        QTRY_COMPARE(toastCount(), 1);
        QTRY_VERIFY(inWindow(u"popupLayout.popupList[0].opened"_s).toBool());
        const auto toast = [&] { return inWindow(u"(p => Qt.rect(p.x, p.y, p.width, p.height))(popupLayout.popupList[0])"_s).toRectF(); };
        QTRY_VERIFY2(!toast().intersects(card),
                     qPrintable(u"toast %1,%2 %3x%4"_s.arg(toast().x()).arg(toast().y()).arg(toast().width()).arg(toast().height())));
        QVERIFY(panel->hasActiveFocus()); // the toast left the form the keyboard
        render(u"after-call-form-"_s + QString::fromLatin1(QTest::currentDataTag()));

        QTest::keyClick(window(), Qt::Key_2);
        QTRY_COMPARE(form.selectedIndex(), 1);
        QSignalSpy saved(&form, &AfterCallOutcomeCore::saved);
        QVERIFY(saved.isValid());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE(saved.count(), 1);
        QTRY_VERIFY(!panel->isVisible());
        // The agent is told that the outcome was kept: the card alone just vanished.
        QTRY_COMPARE(toastCount(), 2);
        QCOMPARE(inWindow(u"popupLayout.popupList[1].title"_s).toString(), u"Outcome saved"_s);
        QTRY_COMPARE(posted.bodies.size(), 1);
        QVERIFY2(posted.bodies.first().contains("callback"), posted.bodies.first().constData());
        // The column goes with the form: the page takes the width back.
        QTRY_COMPARE(inWindow(u"mainWindow.mainPage().rightReserve"_s).toReal(), 0.0);
        inWindow(u"for (const toast of popupLayout.popupList.slice()) toast.close()"_s);
    }

    // The toast of a transfer names the target; a number in it is read whole, its spaces not
    // breaking, so that it never wraps between its area code and the rest; a name wraps as
    // words do.
    void transferToastKeepsANumberWhole_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("told");
        QTest::newRow("number") << u"(212) 555-0180"_s << u"transferred to (212)\u00A0555-0180"_s;
        QTest::newRow("international number") << u"+44 20 7946 0018"_s << u"transferred to +44\u00A020\u00A07946\u00A00018"_s;
        QTest::newRow("name") << u"Dana Demo"_s << u"transferred to Dana Demo"_s;
    }
    void transferToastKeepsANumberWhole() {
        QFETCH(QString, target);
        QFETCH(QString, told);
        inWindow(u"for (const toast of popupLayout.popupList.slice()) toast.close()"_s);
        QTRY_COMPARE(toastCount(), 0);
        QVERIFY(QMetaObject::invokeMethod(window(), "transferCallSucceed", Q_ARG(QVariant, target)));
        QTRY_COMPARE(toastCount(), 1);
        const QString description = lastToast().value(u"description"_s).toString();
        QVERIFY2(description.endsWith(told), qPrintable(description));
        inWindow(u"for (const toast of popupLayout.popupList.slice()) toast.close()"_s);
    }

    // Toasts wait while the window is inactive (an agent in the calls window saves one outcome
    // after another), so they pile up above the after-call form. One that would start above the
    // window's top was shrunk by the popup to fit, placed again for its new height, restored,
    // shrunk... a polish loop that held the GUI thread busy for as long as the toasts stayed.
    // The newest toasts stay in the window, one above the other; the oldest that no longer fit go.
    void toastsPiledAboveTheFormStayInTheWindow() {
        QTest::failOnWarning(QRegularExpression(u"polish\\(\\) (loop|inside)"_s));
        const QSize before = window()->size();
        const auto resize = qScopeGuard([&] { window()->resize(before); });
        // Room above the form for a toast or two, not for eight.
        const int height = qMax(window()->minimumHeight(), 700);
        window()->resize(1000, height);
        QTRY_COMPARE(window()->size(), QSize(1000, height));
        QVERIFY(QMetaObject::invokeMethod(window(), "showPage", Q_ARG(QString, u"mainPage"_s)));
        inWindow(u"for (const toast of popupLayout.popupList.slice()) toast.close()"_s);
        QTRY_COMPARE(toastCount(), 0);
        OwnAfterCallForm own;
        QVERIFY(own.dir.isValid());
        AfterCallOutcomeCore &form = own.form;
        auto *panel = showInAfterCallPanel(own);
        QVERIFY(panel);
        const auto restore = qScopeGuard([&] {
            inWindow(u"for (const toast of popupLayout.popupList.slice()) toast.close()"_s);
            panel->setProperty("core", QVariant::fromValue<QObject *>(m_app->getAfterCallOutcome()));
        });
        form.onCallEnded(u"call-piled"_s, true);
        QTRY_VERIFY(panel->isVisible());

        constexpr int Toasts = 8;
        for (int i = 0; i < Toasts; ++i) {
            QVERIFY(QMetaObject::invokeMethod(window(), "showInformationPopup", Q_ARG(QVariant, u"Outcome saved %1"_s.arg(i)),
                                              Q_ARG(QVariant, u"It is sent to the platform, or as soon as the platform can be reached."_s),
                                              Q_ARG(QVariant, true)));
            // As in an inactive window: none closes by itself during the test.
            for (QObject *timer : window()->findChildren<QObject *>(u"autoClosePopup"_s))
                QMetaObject::invokeMethod(timer, "stop");
        }
        // A few frames for the popups to be placed (and, before, to spin).
        for (int frame = 0; frame < 10; ++frame) {
            window()->update();
            QTest::qWait(50);
        }
        const QString shown = u"popupLayout.popupList.filter(p => p.opened && p.visible)"
                              u".map(p => [p.title, p.x, p.y, p.width, p.height].join(','))"_s;
        const auto openToasts = [&] {
            QList<QRectF> rects;
            const QVariantList list = inWindow(u"popupLayout.popupList.filter(p => p.opened && p.visible)"
                                               u".map(p => { const o = p.contentItem.mapToItem(null, 0, 0);"
                                               u" return Qt.rect(o.x - p.leftPadding, o.y - p.topPadding, p.width, p.height) })"_s)
                                          .toList();
            for (const QVariant &rect : list)
                rects << rect.toRectF();
            return rects;
        };
        // Each toast whole in the window, clear of the form and of the others, once all are placed.
        const auto misplaced = [&]() -> QString {
            const QRectF card(panel->mapToScene(QPointF(0, 0)), panel->size());
            const QList<QRectF> toasts = openToasts();
            if (toasts.isEmpty())
                return u"no toast open"_s;
            const QRectF inside(QPointF(0, 0), window()->size());
            for (int i = 0; i < toasts.size(); ++i) {
                const QRectF &toast = toasts.at(i);
                bool clear = inside.contains(toast) && !toast.intersects(card);
                for (int j = i + 1; j < toasts.size(); ++j)
                    clear = clear && !toast.intersects(toasts.at(j));
                if (!clear)
                    return u"toast %1 at %2,%3 %4x%5, the form at %6,%7 %8x%9 (%10)"_s.arg(i).arg(toast.x()).arg(toast.y())
                        .arg(toast.width()).arg(toast.height()).arg(card.x()).arg(card.y()).arg(card.width())
                        .arg(card.height()).arg(inWindow(shown).toStringList().join(u" / "_s));
            }
            return {};
        };
        QTRY_VERIFY2(misplaced().isEmpty(), qPrintable(misplaced()));
        // The newest is among those shown.
        QTRY_COMPARE(inWindow(u"(l => l[l.length - 1].opened)(popupLayout.popupList)"_s).toBool(), true);
        QCOMPARE(inWindow(u"(l => l[l.length - 1].title)(popupLayout.popupList)"_s).toString(),
                 u"Outcome saved %1"_s.arg(Toasts - 1));
        render(u"after-call-form-toasts-piled"_s);
        form.dismiss();
    }

    // The banner of a call in progress over the signed-in window; its click brings the calls
    // window, which names the call's party and hangs the call up.
    void ongoingCallBanner() {
        QVERIFY(QMetaObject::invokeMethod(window(), "showPage", Q_ARG(QString, u"mainPage"_s)));
        ringingParty(u"+15550177000"_s);
        m_app->preDialGate()->cache()->store(u"+15550177000"_s, "{}", {}); // checked
        inWindow(u"UtilsCpp.createCall(\"sip:+15550177000@example.org\")"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shownAnywhere(u"currentCallButton"_s), 20000);
        QVERIFY(anywhere(u"currentCallButton"_s)->property("text").toString().startsWith(u"Ongoing call"_s));
        window()->requestActivate();
        render(u"screen_ongoing-call-banner"_s);

        auto *calls = qobject_cast<QQuickWindow *>(m_app->getCallsWindow());
        QVERIFY(calls);
        calls->hide();
        clickItem(anywhere(u"currentCallButton"_s));
        QTRY_VERIFY(calls->isVisible());
        QVERIFY(calls->title() != window()->title());
        QTRY_VERIFY2(calls->title().contains(u"017-7000"_s), qPrintable(calls->title()));
        QVERIFY(!findItem(calls->contentItem(), u"acceptCallButton"_s)->isVisible());
        QCoreApplication::processEvents();
        const QImage image = calls->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_renders + u"/CallsWindow_outgoing.png"_s));
        QQuickItem *hangUp = findItem(calls->contentItem(), u"endCallButton"_s);
        QVERIFY(hangUp && hangUp->isVisible());
        QTest::mouseClick(calls, Qt::LeftButton, Qt::NoModifier,
                          hangUp->mapToScene(QPointF(hangUp->width() / 2, hangUp->height() / 2)).toPoint());
        QTRY_VERIFY2_WITH_TIMEOUT(callsNb() == 0, qPrintable(callsSummary()), 20000);
        QTRY_VERIFY(!shownAnywhere(u"currentCallButton"_s));
        inWindow(u"dialLatch.release()"_s);
        waitSdkIdle();
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestMainWindowCalls>(argc, argv);
}

#include "tst_MainWindowCalls.moc"
