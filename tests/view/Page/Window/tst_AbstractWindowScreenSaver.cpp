// A window of the application base in full screen holds the session's screen saver off and
// lets it run again when it leaves full screen: the calls a screen saver service of the test's
// own receives on a private session bus.
#include "app/App.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
PrivateSessionBus *privateBus = nullptr;
const QString ServiceName = u"org.freedesktop.ScreenSaver"_s;
} // namespace

// The session's screen saver as the desktop offers it: a cookie for each Inhibit, which
// UnInhibit names to end it.
class ScreenSaverStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QList<QStringList> inhibits;
    QList<uint> uninhibits;
    QSet<uint> held;

public slots:
    uint Inhibit(const QString &application, const QString &reason) {
        inhibits << QStringList{application, reason};
        const uint cookie = 7000 + uint(inhibits.size());
        held.insert(cookie);
        return cookie;
    }
    void UnInhibit(uint cookie) {
        uninhibits << cookie;
        held.remove(cookie);
    }
};

class TestAbstractWindowScreenSaver : public QObject {
    Q_OBJECT

    QQmlEngine *m_engine = nullptr;
    std::unique_ptr<ScreenSaverStandIn> m_service;
    QDBusConnection m_serviceBus{u"unset"_s};

    std::unique_ptr<QQuickWindow> makeWindow() {
        QQmlComponent component(m_engine);
        component.setData("import QtQuick\nimport DesktopToolsCpp\nimport Tavrel\nAbstractWindow { width: 400; height: 300; visible: true }",
                          QUrl(u"qrc:/screen-saver-test.qml"_s));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning().noquote() << component.errorString();
        return window;
    }
    // The service on a connection of its own, as another program on the bus.
    void offerService() {
        m_service = std::make_unique<ScreenSaverStandIn>();
        m_serviceBus = QDBusConnection::connectToBus(privateBus->address(), u"screen-saver-stand-in"_s);
        QVERIFY(m_serviceBus.isConnected());
        QVERIFY(m_serviceBus.registerObject(u"/org/freedesktop/ScreenSaver"_s, m_service.get(),
                                            QDBusConnection::ExportAllSlots));
        QVERIFY(m_serviceBus.registerService(ServiceName));
    }
    void withdrawService() {
        m_serviceBus.unregisterService(ServiceName);
        m_serviceBus.unregisterObject(u"/org/freedesktop/ScreenSaver"_s);
        QDBusConnection::disconnectFromBus(u"screen-saver-stand-in"_s);
        m_service.reset();
    }

private slots:
    void initTestCase() {
        App::initCppInterfaces();
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(m_engine);
    }
    void init() { offerService(); }
    void cleanup() { withdrawService(); }

    // Full screen inhibits once; leaving it ends that inhibition, by its cookie; again and
    // again, each time with a cookie of its own.
    void fullScreenHoldsTheScreenSaverOff() {
        auto window = makeWindow();
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        for (int round = 1; round <= 2; ++round) {
            window->setVisibility(QWindow::FullScreen);
            QTRY_COMPARE(m_service->inhibits.size(), round);
            QCOMPARE(m_service->inhibits.last().first(), QCoreApplication::applicationName());
            QCOMPARE(m_service->held.size(), 1);
            window->setVisibility(QWindow::Windowed);
            QTRY_COMPARE(m_service->uninhibits.size(), round);
            QCOMPARE(m_service->uninhibits.last(), 7000u + uint(round));
            QVERIFY(m_service->held.isEmpty());
        }
        // Maximised is no full screen.
        window->setVisibility(QWindow::Maximized);
        QCoreApplication::processEvents();
        QTest::qWait(100);
        QCOMPARE(m_service->inhibits.size(), 2);
    }

    // Leaving full screen before the service answered still ends the inhibition once its
    // cookie comes.
    void leftBeforeTheAnswer() {
        auto window = makeWindow();
        QVERIFY(window);
        // Both before the event loop runs again, as a window's two quick changes of state.
        QQmlExpression toggle(qmlContext(window.get()), window.get(),
                              u"DesktopToolsCpp.screenSaverStatus = false; DesktopToolsCpp.screenSaverStatus = true"_s);
        toggle.evaluate();
        QVERIFY(!toggle.hasError());
        QTRY_COMPARE(m_service->uninhibits.size(), 1);
        QCOMPARE(m_service->inhibits.size(), 1);
        QVERIFY(m_service->held.isEmpty());
    }

    // A window closed in full screen lets the screen saver run again.
    void closedInFullScreen() {
        auto window = makeWindow();
        QVERIFY(window);
        window->setVisibility(QWindow::FullScreen);
        QTRY_COMPARE(m_service->held.size(), 1);
        window.reset();
        // The singleton goes with its engine: a new engine for the next windows.
        delete m_engine;
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        App::initQmlEngine(m_engine);
        QTRY_VERIFY(m_service->held.isEmpty());
    }

    // Without a screen saver service the window goes to full screen and back all the same.
    void noService() {
        withdrawService();
        auto window = makeWindow();
        QVERIFY(window);
        window->setVisibility(QWindow::FullScreen);
        QTRY_COMPARE(window->visibility(), QWindow::FullScreen);
        window->setVisibility(QWindow::Windowed);
        QTRY_COMPARE(window->visibility(), QWindow::Windowed);
        offerService();
    }
};

int main(int argc, char *argv[]) {
    // The bus before anything reads the session bus's address.
    PrivateSessionBus bus;
    if (!bus.start())
        return 1;
    bus.exportAddress();
    privateBus = &bus;
    QGuiApplication app(argc, argv);
    TestAbstractWindowScreenSaver test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AbstractWindowScreenSaver.moc"
