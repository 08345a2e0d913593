// The real main window of the application over the simulated engine, driven as a user drives
// it, by object name: the sign-in page first with the user-name field focused, the sign-in
// failures the page shows (and a password that reaches no file), the main page once a line
// registered at the simulated registrar, the sign-in page again when the last line is signed
// out, and over everything while the core configures; the console markers of each page change;
// each screen of the signed-in window reached as a user reaches it; renders of the page in its
// states, and of each screen. The calls, the after-call form and the toasts over the window are
// tst_MainWindowCalls's.
#include "tests/app/MainWindowFixture.h"
#include "core/login/LoginPage.h"
#include "platform/PhoneRoleClient.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/RoleForTests.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
const QString Wrong = u"Username or password is wrong."_s;
const QString Offline = u"No internet connection."_s;
const QString Retrying = u"Can't connect right now, retrying"_s + QChar(0x2026);

QStringList takeNavLines() {
    QMutexLocker lock(&navMutex);
    return std::exchange(navLines, {});
}
} // namespace

class TestMainWindow : public MainWindowFixture {
    Q_OBJECT

    // Clicks the items in turn, each once it shows: true once the page named shows after them.
    bool clicksReach(const QStringList &names, const QString &page) {
        for (const QString &name : names) {
            if (!QTest::qWaitFor([&] { return anywhere(name) && anywhere(name)->isVisible(); }))
                return false;
            clickAnywhere(name);
        }
        return QTest::qWaitFor([&] { return innerPage() == page; });
    }
    // The options menu, the account list and the contextual menu closed.
    void closeMenus() {
        for (const QString &popupButton : {u"mainOptionsButton"_s, u"avatarButton"_s})
            QMetaObject::invokeMethod(anywhere(popupButton), "close");
        inWindow(u"mainWindow.mainPage().closeContextualMenuComponent()"_s);
    }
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
        QVERIFY(typeIntoInput(window(), edit, text));
    }
    void click(const QString &name) {
        QQuickItem *button = control(name);
        QVERIFY(button);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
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
    int registers(const std::string &user) {
        return inSdk([&] {
            int count = 0;
            for (const auto &request : tavrel::TestControl::network(m_core)->registerRequests())
                if (request.header("To").find("sip:" + user + "@") != std::string::npos)
                    ++count;
            return count;
        });
    }

public:
    TestMainWindow() : MainWindowFixture(u"rurumainwindow"_s) {}

private slots:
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
        QVERIFY(control(u"mainOptionsButton"_s));
        render(u"main"_s);
        // A toast of this session (an outcome saved just before) goes with it: the next user
        // to sign in never sees it.
        QVERIFY(QMetaObject::invokeMethod(window(), "showInformationPopup", Q_ARG(QVariant, u"Outcome saved"_s),
                                          Q_ARG(QVariant, u"It is sent to the platform."_s), Q_ARG(QVariant, true)));
        QVERIFY(toastCount() > 0);
        // The sign-out entry is in the options menu.
        click(u"mainOptionsButton"_s);
        QQuickItem *signOut = nullptr;
        QTRY_VERIFY((signOut = anywhere(u"signOutButton"_s)) && signOut->isVisible());
        QTRY_VERIFY(signOut->mapToScene(QPointF(0, 0)).y() >= 0);
        clickItem(signOut);
        QTRY_COMPARE_WITH_TIMEOUT(pageName(), u"loginPage"_s, 20000);
        QCOMPARE(login->registrationState(), TavrelEnums::RegistrationState::None);
        QTRY_COMPARE(inSdk([&] { return int(m_core->getAccountList().size()); }), 0);
        QCOMPARE(takeNavLines(), QStringList{u"[QuilletNav] page=LoginPage"_s});
        QCOMPARE(toastCount(), 0);
        QTRY_VERIFY(!shownAnywhere(u"informationPopup"_s));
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

    // Each screen of the signed-in window reached as a user reaches it, with its render: the
    // tabs, the contextual pages (each naming itself), the options menu and the account list.
    void signedInScreens_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("page");     // the screen shown after the clicks
        QTest::addColumn<QString>("popupItem"); // an item of the popup left open, if any
        QTest::addColumn<QString>("popupButton"); // the button that opened it
        QTest::newRow("calls") << QStringList{u"mainTab0"_s} << u"callsPage"_s << QString() << QString();
        QTest::newRow("contacts") << QStringList{u"mainTab1"_s} << u"contactPage"_s << QString() << QString();
        QTest::newRow("voicemail") << QStringList{u"mainTab3"_s} << u"voicemailPage"_s << QString() << QString();
        QTest::newRow("settings") << QStringList{u"railSettingsButton"_s} << u"settingsPage"_s << QString() << QString();
        QTest::newRow("help") << QStringList{u"railHelpButton"_s} << u"helpPage"_s << QString() << QString();
        QTest::newRow("wallboard") << QStringList{u"railWallboardButton"_s} << u"supervisorPage"_s << QString() << QString();
        QTest::newRow("my account") << QStringList{u"mainOptionsButton"_s, u"accountButton"_s}
                                    << u"accountSettingsPage"_s << QString() << QString();
        QTest::newRow("records") << QStringList{u"mainOptionsButton"_s, u"recordsButton"_s} << u"recordPage"_s
                                 << QString() << QString();
        QTest::newRow("options menu") << QStringList{u"mainOptionsButton"_s} << u"callsPage"_s << u"signOutButton"_s
                                      << u"mainOptionsButton"_s;
        QTest::newRow("account list") << QStringList{u"avatarButton"_s} << u"callsPage"_s << u"accountRow"_s
                                      << u"avatarButton"_s;
    }
    void signedInScreens() {
        QFETCH(QStringList, clicks);
        QFETCH(QString, page);
        QFETCH(QString, popupItem);
        QFETCH(QString, popupButton);
        if (inSdk([&] { return int(m_core->getAccountList().size()); }) == 0) {
            const auto line = addLine("dee");
            QVERIFY(line);
            QTRY_COMPARE_WITH_TIMEOUT(inSdk([&] { return line->getState(); }), tavrel::RegistrationState::Ok, 20000);
        }
        QVERIFY(QMetaObject::invokeMethod(window(), "showPage", Q_ARG(QString, u"mainPage"_s)));
        QCOMPARE(pageName(), u"mainPage"_s);
        // The wallboard's way in is a team lead's; the recordings entry needs recordings on. The
        // program's own role proof fails here (no line secret is stored) and is tried again, and
        // each failure shows an agent's role: it is ended, its queued starts served first, before
        // the team lead's role is shown. The program proves the role again at each registration
        // of the line it hears of (a refresh among them), which takes the wallboard away again;
        // when a proof started meanwhile, and only then, the role is shown and the clicks made
        // once more.
        m_app->getSettings()->setDisableCallRecordings(false);
        m_app->getSettings()->setIsSaved(true);
        QSignalSpy proofs(RoleForTests::roleClient(), &quillet::platform::PhoneRoleClient::detectingChanged);
        for (int attempt = 1;; ++attempt) {
            waitSdkIdle();
            RoleForTests::roleClient()->endSession();
            QVERIFY(RoleForTests::showRole(u"team_lead"_s));
            proofs.clear();
            const int registersBefore = registers("dee");
            if (clicksReach(clicks, page) || proofs.isEmpty() || attempt == 3)
                break;
            // No registration is due here, so a proof during the clicks is unexpected: whether
            // the line registered meanwhile tells where it came from.
            const bool registered = inSdk([&] {
                const auto lines = m_core->getAccountList();
                return !lines.empty() && lines.front()->getState() == tavrel::RegistrationState::Ok;
            });
            qWarning().noquote() << u"the program proved the line's role again during the clicks (the line sent %1 "
                                    "REGISTER meanwhile and is %2); once more"_s
                                        .arg(registers("dee") - registersBefore)
                                        .arg(registered ? u"registered"_s : u"not registered"_s);
            closeMenus();
        }
        QTRY_COMPARE(innerPage(), page);
        // The toasts of the earlier tests go first: the window is not active here, so they wait.
        inWindow(u"for (const toast of popupLayout.popupList.slice()) toast.close()"_s);
        QTRY_COMPARE(toastCount(), 0);
        if (!popupItem.isEmpty()) {
            QTRY_VERIFY(shownAnywhere(popupItem));
            // The popup lies whole inside the window.
            QQuickItem *button = anywhere(popupButton);
            QVERIFY(button);
            QObject *popup = button->property("popup").value<QObject *>();
            QVERIFY(popup);
            const auto edges = [&] {
                const QPointF left = button->mapToScene(QPointF(popup->property("x").toReal(), 0));
                return std::pair(left.x(), left.x() + popup->property("width").toReal());
            };
            // Whole, at the size its content asks for.
            QQuickItem *content = popup->property("contentItem").value<QQuickItem *>();
            QVERIFY(content);
            QTRY_VERIFY2(content->width() >= content->implicitWidth(),
                         qPrintable(u"%1 of %2"_s.arg(content->width()).arg(content->implicitWidth())));
            QTRY_VERIFY2(edges().first >= 0 && edges().second <= window()->width(),
                         qPrintable(u"%1 to %2 in %3"_s.arg(edges().first).arg(edges().second).arg(window()->width())));
        }
        // A page that comes later names itself all the same.
        if (QQuickItem *title = findItem(control(page), u"pageTitle"_s))
            QVERIFY(!title->property("text").toString().isEmpty());
        render(u"screen_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        // Back to the calls tab, nothing left open.
        closeMenus();
        clickAnywhere(u"mainTab0"_s);
        QTRY_COMPARE(innerPage(), u"callsPage"_s);
        QVERIFY(RoleForTests::showRole(u"agent"_s));
        m_app->getSettings()->setDisableCallRecordings(true);
        m_app->getSettings()->setIsSaved(true);
    }

    // The sign-in page over everything while the core configures: a configuring state the core
    // leaves before the window draws again (every start passes through one) makes no page; one
    // that lasts shows the page over the window, which goes once the core runs again.
    void configuringOverlay() {
        QQuickItem *overlay = findItem(window()->contentItem(), u"loginOverlay"_s);
        QVERIFY(overlay);
        QSignalSpy loaded(overlay, SIGNAL(loaded()));
        QVERIFY(loaded.isValid());
        inSdk([&] {
            emit m_model->globalStateChanged(m_core, tavrel::GlobalState::Configuring, "");
            emit m_model->globalStateChanged(m_core, tavrel::GlobalState::On, "");
        });
        QTRY_VERIFY(m_app->getCoreStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!pageName().isEmpty(), 20000);
        for (int frame = 0; frame < 10; ++frame) {
            window()->update();
            QTest::qWait(20);
        }
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!overlay->property("item").value<QObject *>());

        inSdk([&] { emit m_model->globalStateChanged(m_core, tavrel::GlobalState::Configuring, ""); });
        QTRY_COMPARE(m_app->getCoreGlobalState(), int(tavrel::GlobalState::Configuring));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        auto *page = overlay->property("item").value<QQuickItem *>();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible() && page->width() == window()->contentItem()->width());
        QVERIFY(findItem(page, u"usernameField"_s));
        render(u"signin_configuring"_s);

        inSdk([&] { emit m_model->globalStateChanged(m_core, tavrel::GlobalState::On, ""); });
        QTRY_VERIFY(m_app->getCoreStarted());
        QTRY_VERIFY(!overlay->property("item").value<QObject *>());
        QTRY_VERIFY_WITH_TIMEOUT(!pageName().isEmpty(), 20000);
        QCOMPARE(loaded.count(), 1);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestMainWindow>(argc, argv);
}

#include "tst_MainWindow.moc"
