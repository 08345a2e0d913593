// The sign-in page's rules: input and offline checks before any work, one attempt at a time,
// stale results dropped, every failure shown as one of the three fixed texts, the signals in
// the order the screen sees them, and completions from another thread.
#include "core/login/LoginPageController.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
const QString Wrong = u"Username or password is wrong."_s;
const QString Offline = u"No internet connection."_s;
const QString Retrying = u"Can't connect right now, retrying"_s + QChar(0x2026);

// Records every sign-in the controller starts and the order of its signals.
struct Harness {
    QList<QPair<QString, QString>> started;
    QList<LoginPageController::Completion> completions;
    bool online = true;
    QStringList signalsSeen;
    LoginPageController controller{[this](const QString &u, const QString &s, LoginPageController::Completion c) {
                                       started.append({u, s});
                                       completions.append(std::move(c));
                                   },
                                   [this] { return online; }};
    Harness() {
        QObject::connect(&controller, &LoginPageController::busyChanged, [this] { signalsSeen << u"busy"_s; });
        QObject::connect(&controller, &LoginPageController::errorMessageChanged, [this] { signalsSeen << u"error"_s; });
        QObject::connect(&controller, &LoginPageController::registrationStateChanged, [this] { signalsSeen << u"state"_s; });
        QObject::connect(&controller, &LoginPageController::reasonChanged, [this] { signalsSeen << u"reason"_s; });
    }
    // Completes the latest attempt and lets the queued call run.
    void complete(LoginPageController::State state, bool refused, const QString &text, int index = -1) {
        completions.at(index < 0 ? completions.size() - 1 : index)(state, refused, text);
        QCoreApplication::processEvents();
    }
};
} // namespace

class TestLoginPageController : public QObject {
    Q_OBJECT
private slots:
    // Input that can never sign in is refused before any work; so is an offline machine.
    void refusedBeforeWork_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty user") << QString() << u"pw"_s << true << Wrong;
        QTest::newRow("blank password") << u"ana"_s << u"   "_s << true << Wrong;
        QTest::newRow("blank user") << u" \t"_s << u"pw"_s << true << Wrong;
        QTest::newRow("offline") << u"ana"_s << u"pw"_s << false << Offline;
        QTest::newRow("empty beats offline") << u"ana"_s << QString() << false << Wrong;
    }
    void refusedBeforeWork() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, online);
        QFETCH(QString, message);
        Harness h;
        h.online = online;
        h.controller.signIn(user, password);
        QVERIFY(h.started.isEmpty());
        QCOMPARE(h.controller.errorMessage(), message);
        QVERIFY(!h.controller.busy());
        QCOMPARE(h.signalsSeen, QStringList{u"error"_s});
        h.controller.signIn(user, password); // same text again: no signal
        QCOMPARE(h.signalsSeen, QStringList{u"error"_s});
    }

    // The name is trimmed; the password goes on exactly as typed.
    void acceptedAttempt() {
        Harness h;
        h.controller.signIn(u"wrong"_s, QString());
        h.signalsSeen.clear();
        h.controller.signIn(u"  ana "_s, u" p w "_s);
        QCOMPARE(h.started.size(), 1);
        QCOMPARE(h.started.first().first, u"ana"_s);
        QCOMPARE(h.started.first().second, u" p w "_s);
        QVERIFY(h.controller.busy());
        QCOMPARE(h.controller.errorMessage(), QString());
        QCOMPARE(h.signalsSeen, (QStringList{u"error"_s, u"reason"_s, u"busy"_s})); // state stays None
        // A second click while busy is ignored.
        h.controller.signIn(u"bo"_s, u"pw"_s);
        QCOMPARE(h.started.size(), 1);
    }

    // What each result shows, and in which order the screen hears it.
    void results_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("ok") << 2 << false << QString() << false << QString()
                            << QStringList{u"reason"_s, u"busy"_s, u"state"_s};
        QTest::newRow("refused") << 4 << true << u"anything"_s << false << Wrong
                                 << QStringList{u"reason"_s, u"busy"_s, u"error"_s, u"state"_s};
        QTest::newRow("offline text kept") << 4 << false << Offline << false << Offline
                                           << QStringList{u"reason"_s, u"busy"_s, u"error"_s, u"state"_s};
        QTest::newRow("wrong text kept") << 4 << false << Wrong << false << Wrong
                                         << QStringList{u"reason"_s, u"busy"_s, u"error"_s, u"state"_s};
        QTest::newRow("other text replaced") << 4 << false << u"503 Service Unavailable"_s << false << Retrying
                                             << QStringList{u"reason"_s, u"busy"_s, u"error"_s, u"state"_s};
        QTest::newRow("empty text") << 4 << false << QString() << false << Retrying
                                    << QStringList{u"reason"_s, u"busy"_s, u"error"_s, u"state"_s};
        QTest::newRow("cleared") << 3 << false << QString() << false << Retrying
                                 << QStringList{u"reason"_s, u"busy"_s, u"error"_s, u"state"_s};
        QTest::newRow("progress") << 1 << false << u"x"_s << true << QString() << QStringList{u"reason"_s, u"state"_s};
        QTest::newRow("none report") << 0 << true << u"x"_s << true << QString() << QStringList{u"reason"_s};
    }
    void results() {
        QFETCH(int, state);
        QFETCH(bool, refused);
        QFETCH(QString, text);
        QFETCH(bool, busy);
        QFETCH(QString, message);
        QFETCH(QStringList, order);
        Harness h;
        h.controller.signIn(u"ana"_s, u"pw"_s);
        h.signalsSeen.clear();
        h.complete(LoginPageController::State(state), refused, text);
        QCOMPARE(h.signalsSeen, order);
        QCOMPARE(h.controller.busy(), busy);
        QCOMPARE(h.controller.errorMessage(), message);
        QCOMPARE(h.controller.registrationState(), state);
        QCOMPARE(h.controller.badIds(), refused);
    }

    // Progress keeps the attempt going; the later refusal ends it with the refusal text.
    void progressThenRefused() {
        Harness h;
        h.controller.signIn(u"ana"_s, u"pw"_s);
        h.complete(LoginPageController::Progress, false, QString());
        QVERIFY(h.controller.busy());
        QCOMPARE(h.controller.registrationState(), int(LoginPageController::Progress));
        h.complete(LoginPageController::Failed, true, QString());
        QVERIFY(!h.controller.busy());
        QVERIFY(h.controller.badIds());
        QCOMPARE(h.controller.errorMessage(), Wrong);
        QCOMPARE(h.controller.registrationState(), int(LoginPageController::Failed));
    }

    // Results of an ended or older attempt never reach the screen.
    void staleResults() {
        Harness h;
        h.controller.signIn(u"ana"_s, u"pw"_s);
        h.complete(LoginPageController::Failed, false, QString(), 0);
        h.controller.signIn(u"ana"_s, u"pw"_s);
        h.signalsSeen.clear();
        h.complete(LoginPageController::Ok, false, QString(), 0); // the first attempt's completion
        h.complete(LoginPageController::Ok, false, QString(), 0);
        QVERIFY(h.signalsSeen.isEmpty());
        QVERIFY(h.controller.busy());
        h.complete(LoginPageController::Ok, false, QString(), 1);
        QCOMPARE(h.controller.registrationState(), int(LoginPageController::Ok));
        // A second Ok of the same attempt is stale as well.
        h.signalsSeen.clear();
        h.complete(LoginPageController::Failed, true, QString(), 1);
        QVERIFY(h.signalsSeen.isEmpty());
        QVERIFY(!h.controller.badIds());
    }

    // Reset after sign-out: ignored while busy; otherwise it clears the page and makes every
    // earlier completion stale.
    void resetAfterSignOut() {
        Harness h;
        h.controller.signIn(u"ana"_s, u"pw"_s);
        h.signalsSeen.clear();
        h.controller.resetAfterSignOut();
        QVERIFY(h.signalsSeen.isEmpty());
        QVERIFY(h.controller.busy());
        h.complete(LoginPageController::Failed, true, QString());
        h.signalsSeen.clear();
        h.controller.resetAfterSignOut();
        QCOMPARE(h.signalsSeen, (QStringList{u"reason"_s, u"error"_s, u"state"_s}));
        QCOMPARE(h.controller.errorMessage(), QString());
        QCOMPARE(h.controller.registrationState(), int(LoginPageController::None));
        QVERIFY(!h.controller.badIds());
        h.signalsSeen.clear();
        h.complete(LoginPageController::Ok, false, QString());
        QVERIFY(h.signalsSeen.isEmpty());
    }

    // The completion comes from the SDK thread in real use; a controller gone by then is
    // simply not called.
    void completionFromAnotherThread() {
        LoginPageController::Completion completion;
        auto *controller = new LoginPageController(
            [&](const QString &, const QString &, LoginPageController::Completion c) { completion = std::move(c); },
            [] { return true; });
        QSignalSpy busy(controller, &LoginPageController::busyChanged);
        controller->signIn(u"ana"_s, u"pw"_s);
        QThread *worker = QThread::create([&] { completion(LoginPageController::Ok, false, QString()); });
        worker->start();
        QVERIFY(worker->wait());
        delete worker;
        QTRY_COMPARE(controller->registrationState(), int(LoginPageController::Ok));
        QVERIFY(!controller->busy());
        controller->resetAfterSignOut();
        controller->signIn(u"ana"_s, u"pw"_s);
        delete controller;
        worker = QThread::create([&] { completion(LoginPageController::Ok, false, QString()); });
        worker->start();
        QVERIFY(worker->wait());
        delete worker;
        QCoreApplication::processEvents(); // the posted completion finds no controller
    }
};

QTEST_GUILESS_MAIN(TestLoginPageController)
#include "tst_LoginPageController.moc"
