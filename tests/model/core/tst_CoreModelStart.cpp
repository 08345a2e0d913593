#include "model/core/CoreModel.h"
#include "model/history/SipStore.h"
#include "model/dnd/FavoriteSnapshot.h"
#include "model/voicemail/Service.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/TestSupport.h"

#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/CallParams.h"
#include "sdk/TestControl.h"
#include "tool/network/NetworkReachabilityWatch.h"
#include "tool/paths/Paths.h"

#include <QDirIterator>
#include <sys/stat.h>

#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

// The start sequence's failure report and the services it builds after the core runs, each
// test with a fresh core owner in a fresh SDK thread; the end of that thread shuts them down.
class TestCoreModelStart : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void init() { QVERIFY(makeProfile(u"rurustart"_s, "[ui]\nrc_version=10\n")); }

    void cleanup() {
        QVERIFY(stopOwnThread());
        QVERIFY(!CoreModel::getInstance());
        QVERIFY(m_ownModel.expired());
        m_core.reset();
    }

    // The SDK core refuses to start: the owner reports why in its own words, not in the
    // storage's (which is ready and has nothing to say), and builds nothing after the core.
    void coreStartFailureHasItsOwnMessage() {
        tavrel::TestControl::failNextCoreStart();
        LogCapture logs;
        QVERIFY(!startInOwnThread());
        QVERIFY(m_core); // the core and its listener stay
        inSdk([&] {
            auto model = m_ownModel.lock();
            QVERIFY(!model->isInitialized());
            QVERIFY(model->storageReady());
            QVERIFY(model->storageFailureMessage().isEmpty());
            QCOMPARE(model->startFailureMessage(), u"The calling engine could not be started."_s);
            QVERIFY(!model->getVoicemailService());
            QVERIFY(!model->findChild<NetworkReachabilityWatch *>());
            QCOMPARE(m_core->getGlobalState(), tavrel::GlobalState::Off);
        });
        QCOMPARE(logs.count(QtCriticalMsg, u"the SIP core failed to start"_s), 1);
    }

    // A fresh profile is private: every folder the program makes for the profile, its stores
    // and the captures is 0700, and every file in them 0600.
    void freshProfileIsOwnerOnly() {
        QVERIFY(makeProfile(u"rurufresh"_s)); // nothing written by the test: all of it is the program's
        QVERIFY(startInOwnThread());
        QStringList wrong;
        int files = 0;
        const auto check = [&](const QString &path) {
            struct stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
                wrong << path + u" cannot be read"_s;
                return;
            }
            const int mode = int(info.st_mode & 07777);
            const int wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
            files += S_ISREG(info.st_mode) ? 1 : 0;
            if (mode != wanted)
                wrong << u"%1 is %2"_s.arg(path, QString::number(mode, 8));
        };
        // The walk runs in the SDK thread right after the outcome is written: the history sweep
        // (same thread) removes outcomes of calls it does not know, and must not run in between.
        inSdk([&] {
            auto model = m_ownModel.lock();
            QVERIFY(model->getSipStore()->put(u"sip:alice@example.com"_s, u"call-1"_s, 486, false));
            QVERIFY(!Paths::getCapturesDirPath().isEmpty());
            QVERIFY(!Paths::getLogsDirPath().isEmpty());
            QVERIFY(m_core->getConfig()->sync() == 0);
            const QStringList roots{QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                                    QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                                    Paths::getCapturesDirPath()};
            for (const QString &root : roots) {
                QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
                check(root);
                QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
                while (it.hasNext())
                    check(it.next());
            }
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(files >= 2); // at least the configuration and the outcome
    }

    // The failure switch is spent by one core: the next start runs.
    void failureSwitchTouchesOnlyTheNextCore() {
        tavrel::TestControl::failNextCoreStart();
        QVERIFY(!startInOwnThread());
        QVERIFY(stopOwnThread());
        QVERIFY(!CoreModel::getInstance());
        QVERIFY(startInOwnThread());
        inSdk([&] { QVERIFY(m_ownModel.lock()->startFailureMessage().isEmpty()); });
    }

    // A signed-in profile's line registers at each start of the owner, a second one over the
    // same profile included: the new core is turned from its start on, with no tick to lean on.
    void lineRegistersAgainAfterRestart() {
        QVERIFY(writeTavrelrc("[proxy_0]\nreg_identity=sip:alice@example.com\n"
                              "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        for (int start = 1; start <= 2; ++start) {
            QVERIFY(startInOwnThread());
            QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
            if (start == 1) {
                QVERIFY(stopOwnThread());
                m_core.reset();
            }
        }
    }

    // Voicemail: built over the profile's "voicemail" folder, its per-call state reaches the
    // owner's signal, and the end of the SDK thread shuts it down before the core stops.
    void voicemailServiceLifecycle() {
        QVERIFY(startInOwnThread());
        std::shared_ptr<Voicemail::Service> service;
        inSdk([&] { service = m_ownModel.lock()->getVoicemailService(); });
        QVERIFY(service);
        QCOMPARE(service->rootDirectory(),
                 QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/voicemail"_s);
        QVERIFY(QFileInfo(service->rootDirectory()).isDir());
        QTRY_VERIFY([&] {
            tavrel::GlobalState state{};
            inSdk([&] { state = m_core->getGlobalState(); });
            return state == tavrel::GlobalState::On;
        }());

        QList<QVariantList> relayed;
        inSdk([&] {
            auto model = m_ownModel.lock();
            const auto relay = connect(model.get(), &CoreModel::voicemailStateChanged, model.get(),
                    [&](const std::shared_ptr<tavrel::Call> &call, bool busy, const QString &status) {
                        relayed << QVariantList{call != nullptr, busy, status};
                    });
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:alice@example.com"));
            params->setServerAddress(tavrel::Address::parse("sip:example.com;transport=tls"));
            auto account = m_core->createAccount(params);
            m_core->addAccount(account);
            m_core->setDefaultAccount(account);
            auto callParams = m_core->createCallParams(nullptr);
            callParams->setAccount(account);
            auto call = m_core->inviteAddressWithParams(m_core->interpretUrl("sip:bob@example.com", false), callParams);
            QVERIFY(call);
            // A drop into a call that is not answered yet is kept as failed until the call ends.
            auto config = m_core->getConfig();
            config->setBool("voicemail_drop", "enabled", true);
            config->setString("voicemail_drop", "organization_id", "org");
            config->setString("voicemail_drop", "campaign_ids", "c1");
            config->setString("voicemail_drop", "management", "agents");
            QVariantMap state;
            service->setSink([&](const QVariantMap &published) { state = published; });
            service->setRole(Voicemail::Service::accountKey(m_core->getDefaultAccount()), u"agent"_s, true);
            service->command(u"campaign"_s, u"c1"_s, 0);
            QByteArray wav = QByteArray::fromHex("524946462800000057415645666d74201000000001000100401f0000803e000002001000646174610400000000000000");
            service->command(u"importBytes"_s, QVariantMap{{u"wav"_s, wav}, {u"scopeKey"_s, state.value(u"scopeKey"_s)}}, 1);
            QVERIFY(!service->request(call, u"ref"_s, state.value(u"scopeKey"_s).toString(),
                                      state.value(u"selected"_s).toString(), [] { return true; }));
            service->setSink({});
            // Later reports of the SDK thread must not write into `relayed` while it is read here.
            disconnect(relay);
            call->terminate();
        });
        QCOMPARE(relayed.value(0), (QVariantList{true, false, u"Voicemail failed"_s}));
        QVERIFY(!service->isShutDown());
        QVERIFY(stopOwnThread());
        QVERIFY(service->isShutDown());
        QCOMPARE(m_core->getGlobalState(), tavrel::GlobalState::Off);
    }

    // Contact search: the owner relays each answer with the lower-cased filter of the search.
    void contactSearchAnswersCarryTheFilter() {
        QVERIFY(startInOwnThread());
        // The answer comes later from the SDK thread: received here, in this thread.
        CoreModel *owner = inSdk([&] { return m_ownModel.lock().get(); });
        CrossThreadSpy answers(owner, &CoreModel::magicSearchResultReceived);
        QVERIFY(answers.isValid());
        const auto filters = [&] {
            QStringList out;
            for (const auto &arguments : std::as_const(answers))
                out << arguments.at(0).toString();
            return out;
        };
        inSdk([&] {
            auto model = m_ownModel.lock();
            auto bob = tavrel::Friend::create();
            bob->setName("Bob Builder");
            bob->addAddress(m_core->interpretUrl("sip:bob@example.com", false));
            m_core->getDefaultFriendList()->addFriend(bob);
            model->searchInMagicSearch(u"BoB"_s, int(TavrelEnums::MagicSearchSource::Friends),
                                       TavrelEnums::MagicSearchAggregation::Friend, 50);
        });
        QTRY_COMPARE(filters(), QStringList{u"bob"_s});
    }

    // Start makes the favourite snapshot stale once; afterwards every friend change, created,
    // updated or removed, makes it stale again, once per change.
    void friendChangesInvalidateFavourites() {
        const int before = Dnd::favoriteSnapshotInvalidations();
        QVERIFY(startInOwnThread());
        QCOMPARE(Dnd::favoriteSnapshotInvalidations(), before + 1);
        inSdk([&] {
            auto model = m_ownModel.lock();
            auto contact = tavrel::Friend::create();
            emit model->friendCreated(contact);
            emit model->friendUpdated(contact);
            emit model->friendRemoved(contact);
            emit model->friendUpdated(contact);
        });
        QCOMPARE(Dnd::favoriteSnapshotInvalidations(), before + 5);
    }

    void announceOn_data() {
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("withFriend");
        QTest::addColumn<QString>("signal");
        QTest::newRow("created") << true << true << u"created"_s;
        QTest::newRow("updated") << false << true << u"updated"_s;
        QTest::newRow("no friend") << true << false << QString();
    }
    // The announcer makes the owner emit the matching signal, and nothing for a null friend
    // or once the owner is gone.
    void announceOn() {
        QFETCH(bool, created);
        QFETCH(bool, withFriend);
        QFETCH(QString, signal);
        QVERIFY(startInOwnThread());
        QStringList seen;
        std::function<void(const std::shared_ptr<tavrel::Friend> &, bool)> announce;
        auto contact = withFriend ? tavrel::Friend::create() : nullptr;
        inSdk([&] {
            auto model = m_ownModel.lock();
            connect(model.get(), &CoreModel::friendCreated, model.get(), [&](const auto &f) {
                seen << u"created"_s;
                QCOMPARE(f, contact);
            });
            connect(model.get(), &CoreModel::friendUpdated, model.get(), [&](const auto &f) {
                seen << u"updated"_s;
                QCOMPARE(f, contact);
            });
            announce = Dnd::announceOn(model);
            announce(contact, created);
        });
        QCOMPARE(seen, signal.isEmpty() ? QStringList() : QStringList{signal});
        QVERIFY(stopOwnThread());
        announce(tavrel::Friend::create(), true); // the owner is gone: nothing happens
        QCOMPARE(seen.size(), signal.isEmpty() ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TestCoreModelStart)

#include "tst_CoreModelStart.moc"
