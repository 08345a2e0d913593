/*
 * Counts the registration events that reach a listener model, which shows the account it is
 * registered with, if any, and how often. init gives each test a started core with two accounts
 * that do not register yet. eventsForOneRegistration flips one account's registration and returns
 * how far the model's counter moved. Account state carries over between calls within a test, so
 * the expected number depends on how many flips came before.
 */
#include "sdk/Factory.h"
#include "tool/thread/Listener.h"

#include <QPointer>
#include <QTest>
#include <QThread>

using namespace tavrel;

namespace {
class AccountWatch : public ::Listener<Account, AccountListener>, public AccountListener {
public:
    explicit AccountWatch(std::shared_ptr<Account> account) : ::Listener<Account, AccountListener>(std::move(account)) {}
    void onRegistrationStateChanged(const std::shared_ptr<Account> &, RegistrationState, const std::string &) override {
        ++events;
    }
    int events = 0;
};

std::shared_ptr<AccountWatch> makeModel(const std::shared_ptr<Account> &account) {
    // Dropping the last reference only schedules the deletion, so the model goes once the event
    // loop runs.
    return std::shared_ptr<AccountWatch>(new AccountWatch(account), [](AccountWatch *m) { m->deleteLater(); });
}
} // namespace

class TestListener : public QObject {
    Q_OBJECT

private slots:
    void init();
    void registersOnlyAfterSetSelf();
    void setSelfAgainKeepsOneRegistration();
    void setMonitorMovesRegistration();
    void removalRequestFromEitherThread_data();
    void removalRequestFromEitherThread();

private:
    // Each registration step of an account gives one event per registered listener.
    int eventsForOneRegistration(const std::shared_ptr<Account> &account, AccountWatch &model);
    std::shared_ptr<Core> m_core;
    std::shared_ptr<Account> m_first;
    std::shared_ptr<Account> m_second;
};

void TestListener::init() {
    m_core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
    m_core->start();
    for (auto *account : {&m_first, &m_second}) {
        auto params = m_core->createAccountParams();
        params->setIdentityAddress(Address::parse(account == &m_first ? "sip:one@example.org" : "sip:two@example.org"));
        // Both accounts start switched off, so the first flip of either one is a switch on.
        params->enableRegister(false);
        *account = m_core->createAccount(params);
        QCOMPARE(m_core->addAccount(*account), 0);
    }
    m_core->iterate();
}

// From off, a flip gives Progress and Ok, 2 events; from on, it gives Cleared, 1 event. The flag
// is changed on a clone of the parameters and reaches the account through setParams.
int TestListener::eventsForOneRegistration(const std::shared_ptr<Account> &account, AccountWatch &model) {
    const int before = model.events;
    auto params = account->getParams()->clone();
    params->enableRegister(!params->registerEnabled());
    account->setParams(params);
    for (int i = 0; i < 3; ++i)
        m_core->iterate();
    return model.events - before;
}

void TestListener::registersOnlyAfterSetSelf() {
    auto model = makeModel(m_first);
    QCOMPARE(eventsForOneRegistration(m_first, *model), 0);
    model->setSelf(model);
    QCOMPARE(eventsForOneRegistration(m_first, *model), 1); // Cleared
    model->setSelf(nullptr);
}

void TestListener::setSelfAgainKeepsOneRegistration() {
    auto model = makeModel(m_first);
    model->setSelf(model);
    model->setSelf(model);
    QCOMPARE(eventsForOneRegistration(m_first, *model), 2); // Progress, Ok: once each
    model->setSelf(nullptr);
}

void TestListener::setMonitorMovesRegistration() {
    auto model = makeModel(m_first);
    model->setSelf(model);
    model->setMonitor(nullptr);
    QCOMPARE(eventsForOneRegistration(m_first, *model), 0);
    model->setMonitor(m_second);
    // The first account was switched on while nothing was monitored and is switched off here; a
    // leftover registration would count 1. The second has not been flipped yet and gives the full
    // 2.
    QCOMPARE(eventsForOneRegistration(m_first, *model), 0);
    QCOMPARE(eventsForOneRegistration(m_second, *model), 2);
    model->setSelf(nullptr);
}

void TestListener::removalRequestFromEitherThread_data() {
    QTest::addColumn<bool>("fromOtherThread");
    QTest::newRow("same thread") << false;
    QTest::newRow("other thread") << true;
}

void TestListener::removalRequestFromEitherThread() {
    QFETCH(bool, fromOtherThread);
    QPointer<AccountWatch> watched;
    {
        auto model = makeModel(m_first);
        model->setSelf(model); // the model now keeps itself alive
        watched = model.get();
    }
    QVERIFY(!watched.isNull());
    AccountWatch *raw = watched.data();
    if (fromOtherThread) {
        // Emits from a thread the model does not live in. A successful wait means the emit is
        // over, so the QThread can be deleted.
        QThread *thread = QThread::create([raw] { emit raw->removeListener(); });
        thread->start();
        QVERIFY(thread->wait(5000));
        delete thread;
    } else {
        emit raw->removeListener();
    }
    // The removal is queued: still registered until the event loop runs it.
    QVERIFY(!watched.isNull());
    QCOMPARE(eventsForOneRegistration(m_first, *raw), 2);
    // Twice: the second run finds nothing to do.
    emit raw->removeListener();
    // QTRY_VERIFY runs the event loop, which a plain check would not, so the queued removals and
    // the deferred deletion get their turn.
    QTRY_VERIFY(watched.isNull());
    // No callback reaches the gone model (ASan would report a use after free).
    eventsForOneRegistration(m_first, *std::make_shared<AccountWatch>(nullptr));
}

QTEST_GUILESS_MAIN(TestListener)
#include "tst_Listener.moc"
