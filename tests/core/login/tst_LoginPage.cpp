// The sign-in page object as QML gets it: one LoginPageCpp for every engine, never deleted
// by an engine, its properties and signals forwarding the page rules; the edge road when no
// edge can be offered (no edge service yet), which ends the attempt at once; then the edge
// road with the edge service running, the simulated registrar and the keychain on the private
// bus: the edge the service chose is signed in with its pins armed and remembered, and a
// server whose certificate the pins refuse never sees a REGISTER.
#include "app/App.h"
#include "core/login/LoginPage.h"
#include "model/auth/SignInOutcome.h"
#include "model/edge/EdgeListStore.h"
#include "model/edge/EdgeService.h"
#include "model/edge/EdgeTlsPinning.h"
#include "model/setting/SettingsModel.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedNetwork.h"
#include "sim/SimCertificates.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
const QString Retrying = u"Can't connect right now, retrying"_s + QChar(0x2026);
const QString kPin = QString::fromLatin1(QByteArray(32, '\x11').toBase64());
const QString kPinUs = QString::fromLatin1(QByteArray(32, '\x22').toBase64());

const QByteArray kEdgeList = u"{\"version\":1,\"edges\":["
                              "{\"code\":\"eu1\",\"name\":\"Madrid A\",\"host\":\"edge-eu1.invalid\",\"port\":5061,"
                              "\"spki_sha256\":[\"%1\"]},"
                              "{\"code\":\"us1\",\"name\":\"Lyon B\",\"host\":\"edge-us1.invalid\",\"port\":5061,"
                              "\"spki_sha256\":[\"%2\"]}]}"_s.arg(kPin, kPinUs)
                                 .toUtf8();

// The singleton as a QML document of the engine sees it.
QObject *singletonOf(QQmlEngine &engine) {
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Tavrel\nQtObject { property QtObject page: LoginPageCpp }", QUrl());
    std::unique_ptr<QObject> holder(component.create());
    if (!holder)
        return nullptr;
    return holder->property("page").value<QObject *>();
}
} // namespace

class TestLoginPage : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<SettingsModel> m_settings; // SDK thread
    EdgeListStore *m_store = nullptr;          // SDK thread
    EdgeService *m_service = nullptr;          // SDK thread, made by the first edge-road test
    sim::SimCertificates m_certificates;
    // What the network information reports to the offline check, read in any thread.
    std::shared_ptr<std::atomic_bool> m_online = std::make_shared<std::atomic_bool>(true);

    // The edge service runs, its scans are over (no .invalid host answers) and the edge of
    // that code counts as the fastest, so a sign-in is given it at once.
    void edgeFastest(const QString &code) {
        if (!m_service) {
            inSdk([this] {
                m_service = new EdgeService(nullptr);
                m_service->start();
            });
        }
        QTRY_VERIFY_WITH_TIMEOUT(inSdk([this] { return !m_service->manager().picker().scanning(); }), 20000);
        waitSdkIdle();
        inSdk([this, code] {
            auto &picker = m_service->manager().picker();
            picker.record(u"eu1"_s, code == u"eu1"_s ? 5 : 20);
            picker.record(u"us1"_s, code == u"us1"_s ? 5 : 20);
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
    QStringList identities() {
        return inSdk([&] {
            QStringList list;
            for (const auto &account : m_core->getAccountList())
                list << QString::fromStdString(account->getParams()->getIdentityAddress()->asStringUriOnly());
            return list;
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_certificates.generate({u"edge-eu1.invalid"_s, u"edge-us1.invalid"_s}), qPrintable(m_certificates.errorString()));
        const auto online = m_online;
        setNetworkReachabilityReader([online] {
            return std::optional(online->load() ? QNetworkInformation::Reachability::Online
                                                : QNetworkInformation::Reachability::Disconnected);
        });
        QFile shipped(m_dir.filePath(u"edges.json"_s));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write(kEdgeList);
        shipped.close();
        App::initCppInterfaces();
        QVERIFY(createCoreModel(u"rurutestloginpage"_s, "[ui]\nrc_version=10\n"));
        const QString path = shipped.fileName();
        inSdk([this, path] {
            m_store = new EdgeListStore(path, QString(), nullptr);
            m_store->load();
            EdgeService::setEdgeListStoreForTests(m_store);
        });
        QVERIFY(startCoreModel([this] { m_settings = SettingsModel::create(); }));
    }
    void cleanup() {
        waitSdkIdle();
        m_online->store(true);
    }
    void cleanupTestCase() {
        inSdk([this] {
            delete m_service;
            EdgeService::setEdgeListStoreForTests(nullptr);
            delete m_store;
            m_settings.reset();
        });
        stopCoreModel();
        App::getInstance()->clean();
        setNetworkReachabilityReader({});
    }

    // A second engine gets the same page, and an engine going away leaves it alive.
    void oneInstanceForEveryEngine() {
        QPointer<QObject> first;
        {
            QQmlEngine engine;
            first = singletonOf(engine);
            QVERIFY(first);
            QVERIFY(qobject_cast<LoginPage *>(first.data()));
        }
        QVERIFY(first); // the engine did not delete it
        QQmlEngine other;
        QCOMPARE(singletonOf(other), first.data());
    }

    // QML reads the page through its properties; input refused before any work shows the
    // fixed text; the state the self-test sets reaches the screen.
    void propertiesForward() {
        QQmlEngine engine;
        auto *page = qobject_cast<LoginPage *>(singletonOf(engine));
        QVERIFY(page);
        QSignalSpy error(page, &LoginPage::errorMessageChanged);
        page->signIn(u"ana"_s, u"   "_s);
        QCOMPARE(error.size(), 1);
        QCOMPARE(page->property("errorMessage").toString(), u"Username or password is wrong."_s);
        QCOMPARE(page->property("busy").toBool(), false);
        QSignalSpy state(page, &LoginPage::registrationStateChanged);
        page->setRegistrationState(TavrelEnums::RegistrationState::Ok);
        QCOMPARE(state.size(), 1);
        QCOMPARE(page->property("registrationState").toInt(), int(TavrelEnums::RegistrationState::Ok));
        page->resetAfterSignOut();
        QCOMPARE(page->property("registrationState").toInt(), int(TavrelEnums::RegistrationState::None));
        QCOMPARE(page->property("errorMessage").toString(), QString());
    }

    // No edge can be offered: the attempt ends at once with Failed and the retrying text, and
    // the page is free again.
    void noEdge() {
        QQmlEngine engine;
        auto *page = qobject_cast<LoginPage *>(singletonOf(engine));
        QVERIFY(page);
        QSignalSpy busy(page, &LoginPage::busyChanged);
        page->signIn(u"ana"_s, u"secret-ana"_s);
        QVERIFY(page->busy());
        QTRY_VERIFY(!page->busy());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(page->registrationState(), TavrelEnums::RegistrationState::Failed);
        QCOMPARE(page->errorMessage(), Retrying);
        QVERIFY(!page->badIds());
        page->resetAfterSignOut();
    }

    // The page asks the machine's network state before it starts anything: offline, it says
    // so and stays free; no account is made.
    void offline() {
        QQmlEngine engine;
        auto *page = qobject_cast<LoginPage *>(singletonOf(engine));
        QVERIFY(page);
        const QStringList before = identities();
        m_online->store(false);
        page->signIn(u"ana"_s, u"secret-ana"_s);
        QVERIFY(!page->busy());
        QCOMPARE(page->errorMessage(), u"No internet connection."_s);
        waitSdkIdle();
        QCOMPARE(identities(), before);
        page->resetAfterSignOut();
    }

    // The edge the service chose: the line is made on it, TLS is pinned to it and, once the
    // line registered, it is the edge used last.
    void signInOnTheChosenEdge() {
        edgeFastest(u"eu1"_s);
        inSdk([] { EdgeService::rememberEdge(QString()); });
        QQmlEngine engine;
        auto *page = qobject_cast<LoginPage *>(singletonOf(engine));
        QVERIFY(page);
        page->signIn(u"ana"_s, u"secret-ana"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 20000);
        QCOMPARE(page->registrationState(), TavrelEnums::RegistrationState::Ok);
        QCOMPARE(page->errorMessage(), QString());
        QCOMPARE(inSdk([] { return EdgeService::lastUsedEdgeName(); }), u"Madrid A"_s);
        const auto server = inSdk([&] {
            return QString::fromStdString(m_core->getDefaultAccount()->getParams()->getServerAddress()->asStringUriOnly());
        });
        QVERIFY2(server.contains(u"edge-eu1.invalid:5061"_s), qPrintable(server));
        const EdgeTlsPinning::ExpectedPeer peer = EdgeTlsPinning::expectedPeer();
        QCOMPARE(peer.host, u"edge-eu1.invalid"_s);
        QCOMPARE(int(peer.port), 5061);
        QCOMPARE(peer.pins, QStringList{kPin});
        page->resetAfterSignOut();
    }

    // The chosen edge presents a certificate that its host name and chain would let through
    // but its pins refuse. Nothing was pinned before the attempt, so only the sign-in's own
    // arming can refuse it: no REGISTER leaves, the attempt fails with the retrying text and
    // the edge is not remembered. The signed-in line stays, and TLS is pinned to its edge
    // again, not left on the failed one (whose pins would leave the line's edge unpinned).
    void pinRefusedEdge() {
        edgeFastest(u"us1"_s);
        const QStringList before = identities();
        QCOMPARE(before.size(), 1);
        const std::string der = m_certificates.serverCertificate().toDer().toStdString();
        inSdk([this, der] {
            tavrel::TestControl::network(m_core)->setTlsServer("edge-us1.invalid", 5061, {{der}, true, true});
            EdgeService::rememberEdge(QString());
            EdgeTlsPinning::clearExpectedPeer();
            EdgeTlsPinning::resetRejection();
        });
        QQmlEngine engine;
        auto *page = qobject_cast<LoginPage *>(singletonOf(engine));
        QVERIFY(page);
        page->signIn(u"bob"_s, u"secret-bob"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 40000);
        QCOMPARE(page->registrationState(), TavrelEnums::RegistrationState::Failed);
        QCOMPARE(page->errorMessage(), Retrying);
        QVERIFY(!page->badIds());
        QCOMPARE(registers("bob"), 0);
        QCOMPARE(inSdk([] { return EdgeService::lastUsedEdgeName(); }), QString());
        QTRY_COMPARE(identities(), before);
        const EdgeTlsPinning::ExpectedPeer peer = EdgeTlsPinning::expectedPeer();
        QCOMPARE(peer.host, u"edge-eu1.invalid"_s);
        QCOMPARE(peer.pins, QStringList{kPin});
        inSdk([this] { tavrel::TestControl::network(m_core)->setTlsServer("edge-us1.invalid", 5061, {}); });
        page->resetAfterSignOut();
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestLoginPage>(argc, argv);
}

#include "tst_LoginPage.moc"
