// The real main window of the application over the simulated engine, driven as a user drives
// it, by object name: the sign-in page first with the user-name field focused, the sign-in
// failures the page shows (and a password that reaches no file), the main page once a line
// registered at the simulated registrar, the sign-in page again when the last line is signed
// out; the console markers of each page change; renders of the page in its states.
#include "app/App.h"
#include "core/login/LoginPage.h"
#include "model/auth/SignInOutcome.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedNetwork.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[ui]\nrc_version=10\n";
const QString Wrong = u"Username or password is wrong."_s;
const QString Offline = u"No internet connection."_s;
const QString Retrying = u"Can't connect right now, retrying"_s + QChar(0x2026);

// The console lines of the page changes, kept from the start of the program.
QMutex navMutex;
QStringList navLines;
QtMessageHandler previousHandler = nullptr;
void keepNavLines(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.contains(u"[QuilletNav]"_s)) {
        QMutexLocker lock(&navMutex);
        navLines << message.mid(message.indexOf(u"[QuilletNav]"_s));
    }
    if (previousHandler)
        previousHandler(type, context, message);
}
QStringList takeNavLines() {
    QMutexLocker lock(&navMutex);
    return std::exchange(navLines, {});
}
} // namespace

class TestMainWindow : public QObject, private CoreModelFixture {
    Q_OBJECT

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
    // The sign-in object the window's documents use.
    LoginPage *signIn() const {
        QQmlComponent component(qmlEngine(window()));
        component.setData("import QtQml\nimport Tavrel\nQtObject { property QtObject page: LoginPageCpp }", QUrl());
        std::unique_ptr<QObject> holder(component.create());
        return holder ? qobject_cast<LoginPage *>(holder->property("page").value<QObject *>()) : nullptr;
    }
    // Key by key into the field, as the keyboard delivers them to the window.
    void type(const QString &field, const QString &text) {
        QQuickItem *edit = control(field);
        QVERIFY(edit);
        edit->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Delete);
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
        QCOMPARE(edit->property("text").toString(), text);
    }
    void click(const QString &name) {
        QQuickItem *button = control(name);
        QVERIFY(button);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    }
    // Drawn now; with settle, once the events waiting have run.
    void render(const QString &name, bool settle = true) {
        if (settle)
            QCoreApplication::processEvents();
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_renders + u"/MainWindow_"_s + name + u".png"_s));
    }
    // Every file under the profile's folders holding the text.
    static QStringList filesHolding(const QByteArray &text) {
        QStringList found;
        for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                                    QStandardPaths::GenericCacheLocation}) {
            QDirIterator files(QStandardPaths::writableLocation(location), QDir::Files | QDir::Hidden,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                    found << file.fileName();
            }
        }
        return found;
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
    int registers(const std::string &user) {
        return inSdk([&] {
            int count = 0;
            for (const auto &request : tavrel::TestControl::network(m_core)->registerRequests())
                if (request.header("To").find("sip:" + user + "@") != std::string::npos)
                    ++count;
            return count;
        });
    }

private slots:
    void initTestCase() {
        previousHandler = qInstallMessageHandler(keepNavLines);
        m_renders = QDir(QStringLiteral(RURU_RENDER_DIR)).absolutePath();
        QDir().mkpath(m_renders);
        const auto online = m_online;
        setNetworkReachabilityReader([online] {
            return std::optional(online->load() ? QNetworkInformation::Reachability::Online
                                                : QNetworkInformation::Reachability::Disconnected);
        });
        QVERIFY(makeProfile(u"rurumainwindow"_s, Tavrelrc));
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
    void cleanup() {
        waitSdkIdle();
        m_online->store(true);
    }

    // Without any line: the sign-in page, chosen once the account list loaded and reported on
    // the console, with the user-name field focused.
    void startsOnSignInPage() {
        QTRY_COMPARE(pageName(), u"loginPage"_s);
        QCOMPARE(window()->property("title").toString(), u"RururarEzov"_s);
        QTRY_VERIFY(control(u"usernameField"_s) && control(u"usernameField"_s)->hasActiveFocus());
        const QStringList lines = takeNavLines();
        QCOMPARE(lines, QStringList({u"[QuilletNav] page=LoginPage"_s, u"[QuilletNav] initial-stack=LoginPage"_s}));
        QVERIFY(!control(u"connectButton"_s)->isEnabled());
        render(u"signin_empty"_s);
    }

    // What the page shows for each way an attempt can fail; none of them leaves the page, and
    // the password typed reaches no file.
    void signInFailures_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("connectEnabled");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("renderName");
        QTest::newRow("blanks only") << u"   "_s << true << false << QString() << u"signin_typing"_s;
        QTest::newRow("network down") << u"pw-network-7731"_s << false << true << Offline << u"signin_offline"_s;
        QTest::newRow("no edge to reach") << u"pw-edge-7731"_s << true << true << Retrying << u"signin_retrying"_s;
        QTest::newRow("blanks around") << u" pw blank 7731 "_s << true << true << Retrying << QString();
    }
    void signInFailures() {
        QFETCH(QString, password);
        QFETCH(bool, online);
        QFETCH(bool, connectEnabled);
        QFETCH(QString, message);
        QFETCH(QString, renderName);
        QCOMPARE(pageName(), u"loginPage"_s);
        LoginPage *login = signIn();
        QVERIFY(login);
        login->resetAfterSignOut();
        m_online->store(online);
        type(u"usernameField"_s, u"ana"_s);
        type(u"passwordField"_s, password);
        QCOMPARE(control(u"connectButton"_s)->isEnabled(), connectEnabled);
        QSignalSpy busy(login, &LoginPage::busyChanged);
        if (!connectEnabled) {
            // Enter in the password field starts nothing either.
            QTest::keyClick(window(), Qt::Key_Return);
            QCoreApplication::processEvents();
            QCOMPARE(busy.size(), 0);
            QCOMPARE(login->errorMessage(), QString());
            if (!renderName.isEmpty())
                render(renderName);
            return;
        }
        // Connect, then Return in the password field before anything else runs: the second
        // request finds the attempt running and starts nothing.
        click(u"connectButton"_s);
        if (login->busy()) {
            QCOMPARE(control(u"connectButton"_s)->property("text").toString(), u"Connecting"_s + QChar(0x2026));
            QVERIFY(!control(u"connectButton"_s)->isEnabled());
            QVERIFY(!control(u"passwordField"_s)->isEnabled());
            if (renderName == u"signin_retrying"_s)
                render(u"signin_connecting"_s, false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!login->busy(), 20000);
        QCOMPARE(busy.count(), online ? 2 : 0);
        if (online) {
            busy.clear();
            control(u"passwordField"_s)->forceActiveFocus();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &press);
            QVERIFY(login->busy());
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &again);
            QTRY_VERIFY_WITH_TIMEOUT(!login->busy(), 20000);
            QCOMPARE(busy.count(), 2);
        }
        QCOMPARE(login->errorMessage(), message);
        QQuickItem *error = control(u"signInError"_s);
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->property("text").toString(), message);
        QCOMPARE(pageName(), u"loginPage"_s);
        // Editing the fields leaves the message.
        type(u"usernameField"_s, u"anna"_s);
        QCOMPARE(login->errorMessage(), message);
        if (!renderName.isEmpty())
            render(renderName);
        waitSdkIdle();
        QCOMPARE(filesHolding(password.toUtf8()), QStringList());
    }

    // The page shows the sign-in object's message as it is, the credentials one among them.
    void credentialsRefusedRender() {
        LoginPage *login = signIn();
        login->setErrorMessage(Wrong);
        QCOMPARE(control(u"signInError"_s)->property("text").toString(), Wrong);
        QVERIFY(control(u"usernameField"_s)->property("isError").toBool());
        render(u"signin_wrong"_s);
        login->resetAfterSignOut();
        QVERIFY(!control(u"signInError"_s)->isVisible());
    }

    // A line registered at the simulated registrar and the sign-in's report of it bring the
    // main page; two reports before the event loop runs change the page once. Signing out
    // removes the line and brings the sign-in page back, with the sign-in object reset.
    void signInAndOut() {
        takeNavLines();
        const auto line = addLine("bea");
        QVERIFY(line);
        QTRY_VERIFY_WITH_TIMEOUT(registers("bea") > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(inSdk([&] { return line->getState(); }), tavrel::RegistrationState::Ok, 20000);
        LoginPage *login = signIn();
        login->setRegistrationState(TavrelEnums::RegistrationState::Ok);
        login->setRegistrationState(TavrelEnums::RegistrationState::Progress);
        login->setRegistrationState(TavrelEnums::RegistrationState::Ok);
        // Deferred: the page is replaced once the emission has returned.
        QCOMPARE(pageName(), u"loginPage"_s);
        QTRY_COMPARE(pageName(), u"mainPage"_s);
        QCoreApplication::processEvents();
        QCOMPARE(takeNavLines(), QStringList{u"[QuilletNav] page=MainPage"_s});
        QVERIFY(control(u"signOutButton"_s));
        render(u"main"_s);
        click(u"signOutButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(pageName(), u"loginPage"_s, 20000);
        QCOMPARE(login->registrationState(), TavrelEnums::RegistrationState::None);
        QTRY_COMPARE(inSdk([&] { return int(m_core->getAccountList().size()); }), 0);
        QCOMPARE(takeNavLines(), QStringList{u"[QuilletNav] page=LoginPage"_s});
        // A new page: empty fields.
        QCOMPARE(control(u"usernameField"_s)->property("text").toString(), QString());
    }

    // The entry points of the rest of the application show the main page first; a password
    // request over the sign-in page is dropped.
    void entryPointsWhileSignedOut() {
        QCOMPARE(pageName(), u"loginPage"_s);
        // As the facade calls them: by name, with variants.
        QVERIFY(QMetaObject::invokeMethod(window(), "showInformationPopup", Q_ARG(QVariant, u"Saved"_s),
                                          Q_ARG(QVariant, u"Changes have been saved"_s), Q_ARG(QVariant, true)));
        QVERIFY(QMetaObject::invokeMethod(window(), "displayContactPage", Q_ARG(QVariant, u"sip:ana@example.org"_s)));
        QCOMPARE(pageName(), u"mainPage"_s);
        QVERIFY(QMetaObject::invokeMethod(window(), "showPage", Q_ARG(QString, u"loginPage"_s)));
        QCOMPARE(pageName(), u"loginPage"_s);
        QCOMPARE(takeNavLines(), QStringList({u"[QuilletNav] page=MainPage"_s, u"[QuilletNav] page=LoginPage"_s}));
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestMainWindow>(argc, argv);
}

#include "tst_MainWindow.moc"
