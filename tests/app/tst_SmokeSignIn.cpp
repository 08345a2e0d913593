// The sign-in self-test's rules without the program: who asks for it, the test line's name,
// and how a run that cannot go on ends, with one "failed=" line, driven by a stepped clock
// over a stand-in main window.
#include "app/SmokeSignIn.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Report lines in order of arrival, already without their prefix. All tests share this list, so
// what one leaves behind would show up in the next unless init() empties it.
QStringList g_reports;
QtMessageHandler g_previous = nullptr;

// Stands in for the console: every message is still handed on to the handler that was active
// before, and report lines are also kept. The prefix is 15 characters with its trailing space, so
// "[QuilletSmoke] failed=add-account" is stored as "failed=add-account".
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(u"[QuilletSmoke] "_s))
        g_reports << message.mid(15);
    if (g_previous)
        g_previous(type, context, message);
}

// The window's page: through its currentPageName() function, or, without it, through the
// current item of its stack view.
const QByteArray WithFunction = R"(
import QtQuick
Window {
    property string page: ""
    function currentPageName(): var { return page }
})";
// No currentPageName() here, so the name can only come from the objectName of the stack's current
// item. The stack is filled by the change of page: a test that leaves it at "" gets an empty
// stack.
const QByteArray WithStack = R"(
import QtQuick
import QtQuick.Controls
Window {
    property string page: ""
    onPageChanged: stack.replace(null, pageComponent, {"objectName": page})
    StackView { id: stack; anchors.fill: parent }
    Component { id: pageComponent; Item {} }
})";

} // namespace

class TestSmokeSignIn : public QObject {
    Q_OBJECT

private slots:
    // The handler returned here must be kept: collect() passes messages on to it and
    // cleanupTestCase() puts it back.
    void initTestCase() { g_previous = qInstallMessageHandler(collect); }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }
    // QtTest calls this before each data row too, so a row sees only its own lines.
    void init() { g_reports.clear(); }

    void requested_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<bool>("result");
        const QStringList smoke{u"rururarezov"_s, u"--smoke-sign-in"_s};
        QTest::newRow("option and id") << smoke << u"ci"_s << true;
        // Three spaces are not an empty string, yet they count as no id.
        QTest::newRow("id of spaces") << smoke << u"   "_s << false;
        QTest::newRow("no id") << smoke << QString() << false;
        QTest::newRow("no option") << QStringList{u"rururarezov"_s} << u"ci"_s << false;
        // From here down the id is good, so only the spelling of the option can cause the refusal.
        QTest::newRow("option in upper case") << QStringList{u"--SMOKE-SIGN-IN"_s} << u"ci"_s << false;
        QTest::newRow("option with a value") << QStringList{u"--smoke-sign-in=1"_s} << u"ci"_s << false;
        QTest::newRow("single dash") << QStringList{u"-smoke-sign-in"_s} << u"ci"_s << false;
    }
    void requested() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, instance);
        QFETCH(bool, result);
        QCOMPARE(SmokeSignIn::requested(arguments, instance), result);
    }

    void username_data() {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"ci7"_s << u"smoke-ci7"_s;
        QTest::newRow("upper case") << u"CI-Run"_s << u"smoke-ci-run"_s;
        // One dash for each replaced character, without merging: the space and the "#" give two.
        QTest::newRow("space and number sign") << u"a #b"_s << u"smoke-a--b"_s;
        QTest::newRow("already prefixed") << u"smoke-x"_s << u"smoke-x"_s;
        // Case has to be folded before the prefix is looked for, or this would become
        // "smoke-smoke-x".
        QTest::newRow("prefixed in upper case") << u"SMOKE-x"_s << u"smoke-x"_s;
        QTest::newRow("empty") << QString() << u"smoke-run"_s;
        // Only ASCII letters are kept; the accented one turns into a dash although it is a letter.
        QTest::newRow("non-ASCII letter") << u"jos\u00e9"_s << u"smoke-jos-"_s;
        QTest::newRow("underscore and dot") << u"a_b.c"_s << u"smoke-a-b-c"_s;
    }
    void username() {
        QFETCH(QString, instance);
        QFETCH(QString, name);
        QCOMPARE(SmokeSignIn::username(instance), name);
    }

    void keyIdUsesTheTestDomain() {
        SmokeSignIn smoke(u"ci"_s, nullptr, nullptr);
        QCOMPARE(smoke.keyId(), u"line-secret/smoke-ci@"_s + QLatin1String(SmokeSignIn::kDomain));
        // The top-level domain .invalid is reserved and never resolves, so the test line cannot
        // belong to a real server.
        QVERIFY(QString::fromLatin1(SmokeSignIn::kDomain).endsWith(u".invalid"_s));
    }

    // A run that cannot go on reports one failure and stops; no application object here, so
    // the sign-in page counts as edge networking on.
    void endsEarly_data() {
        QTest::addColumn<QByteArray>("window");
        QTest::addColumn<QString>("page");
        // Added to the stepped clock after start(). An empty reports column means the run must
        // still be going.
        QTest::addColumn<qint64>("advance");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("profile not empty") << WithFunction << u"mainPage"_s << qint64(0)
                                           << QStringList{u"failed=profile-not-empty"_s};
        QTest::newRow("profile not empty, found through the stack")
            << WithStack << u"mainPage"_s << qint64(0) << QStringList{u"failed=profile-not-empty"_s};
        QTest::newRow("sign-in page without the application")
            << WithStack << u"loginPage"_s << qint64(0) << QStringList{u"failed=edge-network-on"_s};
        QTest::newRow("splash screen that never goes")
            << WithFunction << QString() << qint64(75001)
            << QStringList{u"waiting core=starting page=none"_s, u"failed=login-page-timeout"_s};
        QTest::newRow("unknown page at the limit")
            << WithFunction << u"other"_s << qint64(75001)
            << QStringList{u"waiting core=starting page=other"_s, u"failed=login-page-timeout"_s};
        // The limit itself is still allowed: 75000 gives no line at all, while 75001 above gives
        // the waiting line and then the failure.
        QTest::newRow("just inside the limit") << WithFunction << QString() << qint64(75000) << QStringList{};
    }
    void endsEarly() {
        QFETCH(QByteArray, window);
        QFETCH(QString, page);
        QFETCH(qint64, advance);
        QFETCH(QStringList, reports);

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(window, QUrl());
        // Declared after the engine and before the run, so destruction goes run, window, engine.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *quickWindow = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(quickWindow);
        // Set before start(), so the first look at the window already finds the row's page.
        quickWindow->setProperty("page", page);

        auto now = std::make_shared<qint64>(0);
        SmokeSignIn smoke(u"ci"_s, &engine, quickWindow);
        // The clock must be in place before start(), so that the wait counts from 0 and advance is
        // exactly the time elapsed. The lambda shares ownership of the value.
        smoke.setClock([now] { return *now; });
        smoke.start();
        *now += advance;
        // A few ticks: a finished run stays finished and says nothing more.
        QTest::qWait(450);
        QCOMPARE(g_reports, reports);
        // Checked both ways: a run with reports is over, one without must not be.
        QCOMPARE(smoke.phase() == SmokeSignIn::Phase::Done, !reports.isEmpty());
    }

    // The window going away while the run waits: the page is "none" from then on.
    void windowGone() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(WithFunction, QUrl());
        // A plain pointer, because the test deletes the window itself while the run still refers
        // to it.
        auto *window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY(window);
        auto now = std::make_shared<qint64>(0);
        SmokeSignIn smoke(u"ci"_s, &engine, window);
        smoke.setClock([now] { return *now; });
        smoke.start();
        delete window;
        *now = 80000;
        // 80000 is past the 75000 limit, so a later tick ends the run and has to name the page
        // without the window. The extra parentheses keep the macro from splitting the list at its
        // comma.
        QTRY_COMPARE(g_reports, (QStringList{u"waiting core=starting page=none"_s, u"failed=login-page-timeout"_s}));
    }

    void failureReportedOnce() {
        SmokeSignIn smoke(u"ci"_s, nullptr, nullptr);
        // Has to watch before the first fail(), which may emit the signal at once.
        QSignalSpy finished(&smoke, &SmokeSignIn::finished);
        QVERIFY(finished.isValid());
        smoke.start();
        // The first reason wins; the second call adds neither a line nor a signal.
        smoke.fail(u"add-account"_s);
        smoke.fail(u"keychain-write"_s);
        // A result for an earlier phase is ignored once the run is over.
        smoke.signedInOnGuiThread(true);
        QCOMPARE(g_reports, QStringList{u"failed=add-account"_s});
        QCOMPARE(smoke.phase(), SmokeSignIn::Phase::Done);
        // One verdict, a failed one: the program ends with it.
        QCOMPARE(finished.size(), 1);
        // Reached only when exactly one signal was recorded, since a failed QCOMPARE leaves the
        // function; first() therefore has an element.
        QCOMPARE(finished.first().first().toBool(), false);
    }
};

// Creates the Qt GUI application that the windows need, but not the program's own application
// object.
QTEST_MAIN(TestSmokeSignIn)
#include "tst_SmokeSignIn.moc"
