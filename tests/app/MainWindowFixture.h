// The main window's tests' common ground: the real application over the simulated engine, on
// a private bus with its own profile; its window found and driven by object name, the console
// lines of the page changes (and any naming the contact the tests call) kept from the start,
// and renders of the window to the build folder.
#pragma once

#include "app/App.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "core/setting/SettingsCore.h"
#include "model/auth/SignInOutcome.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedNetwork.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"

#include <QDir>
#include <QMutex>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;

// Inline, not in an unnamed namespace: the fixture's moc compiles this header a second time, and
// the console store its handler fills must be the one the test programs read.
inline const QByteArray Tavrelrc = "[ui]\nrc_version=10\n";

// The console lines of the page changes, kept from the start of the program.
inline QMutex navMutex;
inline QStringList navLines;
inline QtMessageHandler previousHandler = nullptr;
// The name of the contact the tests call: no line the program writes may carry it.
inline const QString ContactName = u"Dee Marlowe"_s;
inline QStringList linesNamingContact;
inline void keepNavLines(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.contains(u"[QuilletNav]"_s)) {
        QMutexLocker lock(&navMutex);
        navLines << message.mid(message.indexOf(u"[QuilletNav]"_s));
    }
    if (message.contains(u"Marlowe"_s)) {
        QMutexLocker lock(&navMutex);
        linesNamingContact << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

class MainWindowFixture : public QObject, protected CoreModelFixture {
    Q_OBJECT

public:
    // The profile's name: one for each test program, which may run side by side.
    explicit MainWindowFixture(const QString &profile) : m_profile(profile) {}

protected:
    QSharedPointer<App> m_app;
    std::shared_ptr<std::atomic_bool> m_online = std::make_shared<std::atomic_bool>(true);
    QString m_renders;

    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_app->getMainWindow()); }
    QString pageName() const {
        QVariant name;
        QMetaObject::invokeMethod(window(), "currentPageName", Q_RETURN_ARG(QVariant, name));
        return name.toString();
    }
    // The item of that name in the visual tree under the root (a page stack's pages have no
    // QObject parent to find them by).
    static QQuickItem *findItem(QQuickItem *root, const QString &name) {
        if (!root)
            return nullptr;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *page() const {
        const QString name = pageName();
        return name.isEmpty() ? nullptr : findItem(window()->contentItem(), name);
    }
    QQuickItem *control(const QString &name) const { return findItem(page(), name); }
    // Anywhere in the window, the popups' overlay included.
    QQuickItem *anywhere(const QString &name) const {
        QQuickItem *root = window()->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findItem(root, name);
    }
    bool shownAnywhere(const QString &name) const {
        QQuickItem *found = anywhere(name);
        return found && found->isVisible();
    }
    // The screen the signed-in user sees: the contextual page on top of the main layout's
    // stack, else the selected tab's page.
    QString innerPage() {
        return inWindow(u"(p => { if (!p) return \"\"; const top = p.mainStackView.currentItem;"
                        " if (top !== p.mainStackLayout) return top ? top.objectName : \"\";"
                        " const slot = p.mainStackLayout.children[p.mainStackLayout.currentIndex];"
                        " return slot && slot.item ? slot.item.objectName : \"\" })(mainWindow.mainPage())"_s)
            .toString();
    }
    // Once it stays where it is: a popup that just opened is placed again once its size is known.
    void clickAnywhere(const QString &name) {
        QQuickItem *target = nullptr;
        QTRY_VERIFY2((target = anywhere(name)) && target->isVisible(), qPrintable(name));
        QPointF at = target->mapToScene(QPointF(0, 0));
        for (int settled = 0, round = 0; settled < 3 && round < 250; ++round) {
            QTest::qWait(20);
            const QPointF now = target->mapToScene(QPointF(0, 0));
            settled = now == at ? settled + 1 : 0;
            at = now;
        }
        clickItem(target);
    }
    void clickItem(QQuickItem *item) {
        QVERIFY(item);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Drawn now; with settle, once the events waiting have run.
    void render(const QString &name, bool settle = true) {
        if (settle)
            QCoreApplication::processEvents();
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_renders + u"/MainWindow_"_s + name + u".png"_s));
    }
    std::shared_ptr<tavrel::Account> addLine(const std::string &user) {
        return inSdk([&] {
            tavrel::TestControl::network(m_core)->setScript(user, tavrel::SimulatedNetwork::RegistrarScript{});
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:" + user + "@example.org"));
            params->setServerAddress(tavrel::Address::parse("sip:example.org;transport=tls"));
            params->enableRegister(true);
            auto account = m_core->createAccount(params);
            return m_core->addAccount(account) == 0 ? account : nullptr;
        });
    }
    // Runs the JavaScript in the window document's own scope (its ids, its functions).
    QVariant inWindow(const QString &script) {
        QQmlExpression expression(qmlContext(window()), window(), script);
        const QVariant result = expression.evaluate();
        if (expression.hasError())
            qWarning().noquote() << expression.error().toString();
        return result;
    }
    int toastCount() { return inWindow(u"popupLayout.popupList.length"_s).toInt(); }

private:
    QString m_profile;

private slots:
    void initTestCase() {
        previousHandler = qInstallMessageHandler(keepNavLines);
        QTest::failOnWarning(QRegularExpression(u"name clash"_s));
        m_renders = QDir(QStringLiteral(RURU_RENDER_DIR)).absolutePath();
        QDir().mkpath(m_renders);
        const auto online = m_online;
        setNetworkReachabilityReader([online] {
            return std::optional(online->load() ? QNetworkInformation::Reachability::Online
                                                : QNetworkInformation::Reachability::Disconnected);
        });
        QVERIFY(makeProfile(m_profile, Tavrelrc));
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        QVERIFY(pairApp(m_app));
        QTRY_VERIFY(m_app->getCoreStarted());
        QTRY_VERIFY_WITH_TIMEOUT(window(), 60000);
        QTRY_VERIFY(window()->isExposed());
    }
    void cleanupTestCase() {
        setNetworkReachabilityReader({});
        qInstallMessageHandler(previousHandler);
        QVERIFY(releaseApp(m_app));
    }
    // A QML enum that two scopes register by one name means whichever was read last.
    void init() { QTest::failOnWarning(QRegularExpression(u"name clash"_s)); }
    void cleanup() {
        waitSdkIdle();
        m_online->store(true);
    }
};
