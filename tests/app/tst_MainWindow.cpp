// The real main window of the application over the simulated engine, driven as a user drives
// it, by object name: the sign-in page first with the user-name field focused, the sign-in
// failures the page shows (and a password that reaches no file), the main page once a line
// registered at the simulated registrar, the sign-in page again when the last line is signed
// out; the console markers of each page change; the "Saved" toast; a listed contact's call
// through the pre-dial gate and the window's latch, counted in INVITEs at the simulated party;
// renders of the page in its states, and of each screen of the signed-in window.
#include "app/App.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "tool/predial/PreDialGate.h"
#include "core/login/LoginPage.h"
#include "core/outcome/AfterCallOutcomeCore.h"
#include "core/outcome/IContextFetcher.h"
#include "core/outcome/IOutcomeSender.h"
#include "core/outcome/OutcomeQueue.h"
#include "core/call/CallList.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "model/auth/SignInOutcome.h"
#include "platform/PhoneRoleClient.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/RoleForTests.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "sdk/engine/SimulatedNetwork.h"
#include "tests/app/ScriptedGate.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/SdkGate.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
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
// The name of the contact the tests call: no line the program writes may carry it.
const QString ContactName = u"Dee Marlowe"_s;
QStringList linesNamingContact;
void keepNavLines(QtMsgType type, const QMessageLogContext &context, const QString &message) {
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
QStringList takeNavLines() {
    QMutexLocker lock(&navMutex);
    return std::exchange(navLines, {});
}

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
} // namespace

class TestMainWindow : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    std::shared_ptr<std::atomic_bool> m_online = std::make_shared<std::atomic_bool>(true);
    QString m_renders;
    std::shared_ptr<ScriptedGate> m_gate = std::make_shared<ScriptedGate>();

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
    // Runs the JavaScript in the window document's own scope (its ids, its functions).
    QVariant inWindow(const QString &script) {
        QQmlExpression expression(qmlContext(window()), window(), script);
        const QVariant result = expression.evaluate();
        if (expression.hasError())
            qWarning().noquote() << expression.error().toString();
        return result;
    }
    int toastCount() { return inWindow(u"popupLayout.popupList.length"_s).toInt(); }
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
        QTest::failOnWarning(QRegularExpression(u"name clash"_s));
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
    // A QML enum that two scopes register by one name means whichever was read last.
    void init() { QTest::failOnWarning(QRegularExpression(u"name clash"_s)); }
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
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ThreeOutcomes contexts;
        PostedOutcomes posted;
        OutcomeQueue queue(&posted, dir.filePath(u"pending.json"_s));
        AfterCallOutcomeCore form(&contexts, &queue);
        auto *panel = window()->property("afterCallPanel").value<QQuickItem *>();
        QVERIFY(panel);
        panel->setProperty("core", QVariant::fromValue<QObject *>(&form));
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
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ThreeOutcomes contexts;
        PostedOutcomes posted;
        OutcomeQueue queue(&posted, dir.filePath(u"pending.json"_s));
        AfterCallOutcomeCore form(&contexts, &queue);
        auto *panel = window()->property("afterCallPanel").value<QQuickItem *>();
        QVERIFY(panel);
        panel->setProperty("core", QVariant::fromValue<QObject *>(&form));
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
