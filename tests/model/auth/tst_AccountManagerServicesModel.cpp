// The account manager services model against the platform simulator's account manager: one
// request at a time (a superseded request never reports), an error leaves it idle, a success
// keeps the request until the next one, outcomes are passed on unchanged, the argument order of
// the creation request, and that destroying the model detaches its pending request.
#include "model/auth/AccountManagerServicesModel.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sim/AccountManagerService.h"
#include "sim/PlatformSim.h"
#include "tool/Utils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Type = tavrel::AccountManagerServicesRequest::Type;

namespace {
struct Seen {
    QString kind;
    int type = -1;
    int status = 0;
    QString text;
    QStringList keys;
};
} // namespace

class TestAccountManagerServicesModel : public QObject {
    Q_OBJECT

    sim::PlatformSim m_sim;
    std::shared_ptr<tavrel::Core> m_core;
    QTimer m_iterate;
    std::shared_ptr<AccountManagerServicesModel> m_model;
    QList<Seen> m_seen;

    sim::AccountManagerService &accounts() { return m_sim.accountManager(); }
    std::shared_ptr<tavrel::Address> address(const QString &user) {
        return tavrel::Factory::get()->createAddress(u"sip:%1@%2"_s.arg(user, m_sim.world().sipDomain).toStdString());
    }
    void watch(AccountManagerServicesModel *model) {
        connect(model, &AccountManagerServicesModel::requestSuccessfull, this,
                [this](const auto &request, const std::string &data) {
                    m_seen.append({u"success"_s, int(request->getType()), 200, QString::fromStdString(data), {}});
                });
        connect(model, &AccountManagerServicesModel::requestError, this,
                [this](const auto &request, int status, const std::string &message,
                       const std::shared_ptr<const tavrel::Dictionary> &errors) {
                    Seen seen{u"error"_s, int(request->getType()), status, QString::fromStdString(message), {}};
                    for (const auto &key : errors->getKeys())
                        seen.keys << QString::fromStdString(key);
                    m_seen.append(seen);
                });
        connect(model, &AccountManagerServicesModel::devicesListFetched, this,
                [this](const auto &request, const std::list<std::shared_ptr<tavrel::AccountDevice>> &devices) {
                    m_seen.append({u"devices"_s, int(request->getType()), 200, QString::number(devices.size()), {}});
                });
    }
    bool waitSeen(int count) {
        return QTest::qWaitFor([&] { return m_seen.size() >= count; }, 60000);
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        m_core = tavrel::Factory::get()->createCoreWithConfig(tavrel::Factory::get()->createConfig(""), nullptr);
        m_core->getConfig()->setString("account_creator", "url", m_sim.accountManagerUrl().toString().toStdString());
        connect(&m_iterate, &QTimer::timeout, this, [this] { m_core->iterate(); });
        m_iterate.start(5);

        sim::AccountManagerService::Account erin;
        erin.username = u"erin"_s;
        erin.password = u"pw"_s;
        erin.devices = {{u"d1"_s, u"One"_s, u"UA"_s, 1}, {u"d2"_s, u"Two"_s, u"UA"_s, 2}};
        accounts().accounts.insert(erin.username, erin);
        m_core->addAuthInfo(tavrel::Factory::get()->createAuthInfo("erin", "", "pw", "", "", m_sim.world().sipDomain.toStdString()));
    }
    void cleanupTestCase() {
        m_model.reset();
        QTest::qWait(0); // deferred deletions of the released request models
        m_iterate.stop();
        m_core.reset();
        m_sim.stop();
    }
    void init() {
        m_seen.clear();
        m_model = Utils::makeQObject_ptr<AccountManagerServicesModel>(m_core->createAccountManagerServices());
        watch(m_model.get());
    }
    void cleanup() {
        m_model.reset();
    }

    // Fault caught: the outcome of a superseded deletion still reported (a device the user
    // deleted twice, or a list refreshed by a stale answer).
    void newRequestSupersedesThePendingOne() {
        m_sim.script().delay("DELETE", u"/accounts/api/accounts/me/devices/*"_s, 300);
        const auto erin = address(u"erin"_s);
        m_model->deleteDevice(erin, tavrel::AccountDevice::create("d2", "Two", "UA", 2));
        QPointer<AccountManagerServicesRequestModel> deletion = m_model->currentRequest();
        m_model->getDeviceList(erin);
        QVERIFY(m_model->currentRequest() != deletion.data());
        QVERIFY(waitSeen(1));
        QCOMPARE(m_seen.first().kind, u"devices"_s);
        QCOMPARE(m_seen.first().type, int(Type::GetDevicesList));
        QTRY_VERIFY(deletion.isNull()); // released, not kept alive by its SDK request
        // Two more round trips: the deletion's answer would have come by now.
        m_model->getDeviceList(erin);
        QVERIFY(waitSeen(2));
        m_model->getDeviceList(erin);
        QVERIFY(waitSeen(3));
        for (const Seen &seen : std::as_const(m_seen))
            QCOMPARE(seen.kind, u"devices"_s);
    }

    // Fault caught: a failed request kept as current (the next one would detach a dead one), or
    // a successful one dropped before its listener was done.
    void errorLeavesIdleSuccessKeepsTheRequest() {
        m_model->convertCreationRequestTokenIntoCreationToken("unknown");
        QVERIFY(waitSeen(1));
        QCOMPARE(m_seen.last().kind, u"error"_s);
        QVERIFY(!m_model->currentRequest());
        m_model->requestToken();
        QVERIFY(waitSeen(2));
        QCOMPARE(m_seen.last().kind, u"success"_s);
        QPointer<AccountManagerServicesRequestModel> kept = m_model->currentRequest();
        QVERIFY(kept);
        m_model->requestToken();
        QTRY_VERIFY(kept.isNull());
        QVERIFY(waitSeen(3));
    }

    void errorsPassedOnUnchanged_data() {
        QTest::addColumn<bool>("validated"); // whether the request token exists at all
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("no parameter errors") << true << 404 << u"The request token is not validated yet"_s << QStringList();
        QTest::newRow("parameter errors") << false << 422 << u"Invalid request token"_s
                                          << QStringList{u"account_creation_request_token"_s};
    }
    // Fault caught: the status, the message or the parameter errors changed on the way.
    void errorsPassedOnUnchanged() {
        QFETCH(bool, validated);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QStringList, keys);
        const QString token = u"pending-token"_s;
        accounts().requestTokens.remove(token);
        if (validated)
            accounts().requestTokens.insert(token, false);
        m_model->convertCreationRequestTokenIntoCreationToken(token.toStdString());
        QVERIFY(waitSeen(1));
        QCOMPARE(m_seen.first().kind, u"error"_s);
        QCOMPARE(m_seen.first().type, int(Type::AccountCreationTokenFromAccountCreationRequestToken));
        QCOMPARE(m_seen.first().status, status);
        QCOMPARE(m_seen.first().text, message);
        QCOMPARE(m_seen.first().keys, keys);
    }

    // Fault caught: the token and the algorithm swapped on the way to the SDK's factory.
    void creationArgumentOrder() {
        accounts().creationTokens.insert(u"creation-1"_s);
        m_sim.clearRequests();
        m_model->createAccountUsingToken("frank", "pw", "creation-1", "SHA-256");
        QVERIFY(waitSeen(1));
        QCOMPARE(m_seen.first().kind, u"success"_s);
        QCOMPARE(m_seen.first().type, int(Type::CreateAccountUsingToken));
        const auto body = QJsonDocument::fromJson(m_sim.requests().last().body).object();
        QCOMPARE(body.value(u"algorithm"_s).toString(), u"SHA-256"_s);
        QCOMPARE(body.value(u"account_creation_token"_s).toString(), u"creation-1"_s);
        QCOMPARE(body.value(u"username"_s).toString(), u"frank"_s);
    }

    // Fault caught: a destroyed model leaving its pending request listening (a leak through the
    // request's share of its listener, or a call into freed memory when the answer comes).
    void destroyedModelDetachesItsRequest() {
        m_model->getDeviceList(address(u"erin"_s));
        QPointer<AccountManagerServicesRequestModel> pending = m_model->currentRequest();
        QVERIFY(pending);
        m_model.reset();
        QTRY_VERIFY(pending.isNull());
        // The answer's round trip, seen through a second model: nothing reaches the first.
        auto other = Utils::makeQObject_ptr<AccountManagerServicesModel>(m_core->createAccountManagerServices());
        watch(other.get());
        other->getDeviceList(address(u"erin"_s));
        QVERIFY(waitSeen(1));
        QCOMPARE(m_seen.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAccountManagerServicesModel)
#include "tst_AccountManagerServicesModel.moc"
