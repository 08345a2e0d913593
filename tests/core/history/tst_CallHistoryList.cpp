// The call history as the calls tab sees it, over the real core owner and the simulated SIP
// network: rows written by real calls with their reasons and attempt counts, the stored outcome
// read back, do-not-disturb marks, contacts and stars followed, removals that report only what
// happened, the proxy's order and filters, and supervision calls left out.
#include "app/App.h"
#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "core/history/CallHistoryCore.h"
#include "core/history/CallHistoryGui.h"
#include "core/history/CallHistoryList.h"
#include "core/history/CallHistoryProxy.h"
#include "model/core/CoreModel.h"
#include "model/history/SipStore.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/ConferenceInfo.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include "tool/number/RemotePartyFormatter.h"
#include "tool/Utils.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;
using Status = tavrel::Call::Status;
using Dir = tavrel::Call::Dir;

class TestCallHistoryList : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<CallHistoryList> m_list;
    std::unique_ptr<LogCapture> m_logs;

    void setParty(const std::string &user, OnInvite onInvite, int code = 486) {
        inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user, "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = onInvite;
            script.refuseCode = code;
            p->setScript(script);
        });
    }
    // Dials the user and waits until the call has ended and its log is in the history.
    std::string callAndWait(const std::string &user, bool cancelWhileRinging = false) {
        const auto call = inSdk([&] { return m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.com", false)); });
        if (!call)
            return {};
        const std::string id = inSdk([&] { return call->getCallLog()->getCallId(); });
        if (cancelWhileRinging) {
            if (!QTest::qWaitFor([&] { return stateOf(call) == tavrel::Call::State::OutgoingRinging; }))
                return {};
            inSdk([&] { call->terminate(); });
        } else if (stateOf(call) != tavrel::Call::State::End) {
            (void)QTest::qWaitFor([&] { return stateOf(call) == tavrel::Call::State::StreamsRunning || inHistory(id); });
            inSdk([&] { m_core->terminateAllCalls(); });
        }
        if (!QTest::qWaitFor([&] { return inHistory(id) && callsNb() == 0; }))
            return {};
        return id;
    }
    std::string seed(const std::string &remote, Dir dir, Status status, int secondsAgo, int duration = 0, int code = 0) {
        return inSdk([&] {
            return tavrel::TestControl::addCallLog(m_core, dir, remote, status, time(nullptr) - secondsAgo, duration, code);
        });
    }
    // Rebuilds the list and waits for the new rows (the reset after the request).
    void rebuild() {
        QSignalSpy reset(m_list.data(), &QAbstractItemModel::modelReset);
        QVERIFY(reset.isValid());
        emit m_list->lUpdate(false);
        QVERIFY(reset.wait(10000));
    }
    QSharedPointer<CallHistoryCore> entryOf(const QString &callId) const {
        for (int row = 0; row < m_list->rowCount(); ++row)
            if (const auto entry = m_list->entryAt(row); entry && entry->callId() == callId)
                return entry;
        return nullptr;
    }
    QString seedCallIdOf(const QString &remoteAddress) const {
        for (int row = 0; row < m_list->rowCount(); ++row)
            if (const auto entry = m_list->entryAt(row); entry && entry->remoteAddress() == remoteAddress)
                return entry->callId();
        return QString();
    }
    QSharedPointer<CallHistoryCore> entryOf(const std::string &callId) const {
        return entryOf(QString::fromStdString(callId));
    }
    void clearHistory() {
        inSdk([&] { m_core->clearCallLogs(); });
        rebuild();
    }
    QString outcomeFile(const std::string &callId) {
        return inSdk([&] {
            const auto store = m_model->getSipStore();
            return store->rootDirectory() + u'/' + CallHistory::SipStore::key(u"sip:alice@example.org"_s, QString::fromStdString(callId)) +
                   u".json"_s;
        });
    }
    std::shared_ptr<tavrel::Friend> addContact(const std::string &name, const std::string &address) {
        return inSdk([&] {
            auto contact = m_core->createFriend();
            contact->setName(name);
            // A SIP address, or a phone number alone.
            if (address.rfind("sip:", 0) == 0)
                contact->addAddress(m_core->interpretUrl(address, false));
            else
                contact->addPhoneNumber(address);
            m_core->getDefaultFriendList()->addFriend(contact);
            // As the contacts subsystem announces a contact it made.
            emit m_model->friendCreated(contact);
            return contact;
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurucallhistorylist"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        m_list = CallHistoryList::create();
        App::getInstance()->setCallHistoryList(m_list);
        // Warnings only: every read of a row gives a new handle, which the tester's equality
        // rules cannot fit; its structural findings fail the test through the log check.
        new QAbstractItemModelTester(m_list.data(), QAbstractItemModelTester::FailureReportingMode::Warning, m_list.data());
    }
    void cleanupTestCase() {
        App::getInstance()->setCallHistoryList(nullptr);
        m_list.reset();
        waitSdkIdle();
        stopCoreModel();
    }
    void init() {
        clearHistory();
        m_logs = std::make_unique<LogCapture>();
    }
    void cleanup() {
        waitSdkIdle();
        // The model testers' structural findings; every read of a row gives a new handle,
        // which their text and equality rules cannot fit.
        QStringList faults;
        for (const QString &line : m_logs->lines())
            if (line.contains(u"FAIL!"_s) && !line.contains(u"canConvert<QString>"_s) && !line.contains(u"Compared values"_s))
                faults << line;
        m_logs.reset();
        QCOMPARE(faults, QStringList());
    }

    // Real calls answered with refusals, a cancel and an answer: each row's reason and the
    // attempts per number; the rows read the same after a rebuild from the stored outcomes.
    void realCallsGiveReasonsAndAttempts() {
        setParty("5550100486", OnInvite::Refuse, 486);
        setParty("5550100404", OnInvite::Refuse, 404);
        setParty("5550100484", OnInvite::Refuse, 484);
        setParty("5550100480", OnInvite::Refuse, 480);
        setParty("5550100603", OnInvite::Refuse, 603);
        setParty("5550100487", OnInvite::Refuse, 487);
        setParty("5550100999", OnInvite::Ring);
        setParty("5550100200", OnInvite::Answer);
        struct Expected {
            std::string id;
            bool notConnected;
            bool invalid;
            int reason;
        };
        QList<Expected> calls;
        calls.append({callAndWait("5550100486"), true, false, 2});
        calls.append({callAndWait("5550100486"), true, false, 2});
        // Nobody answers to that number there: not found, an attempt like the others.
        calls.append({callAndWait("5550100404"), true, false, 5});
        calls.append({callAndWait("5550100480"), true, false, 1});
        calls.append({callAndWait("5550100603"), true, false, 3});
        calls.append({callAndWait("5550100487"), true, false, 4});
        // Hung up by us while it rang: nobody answered.
        calls.append({callAndWait("5550100999", true), true, false, 1});
        calls.append({callAndWait("5550100200"), false, false, 0});
        calls.append({callAndWait("5550100484"), false, true, 0});
        for (const auto &call : calls)
            QVERIFY(!call.id.empty());

        for (int pass = 0; pass < 2; ++pass) {
            rebuild();
            QCOMPARE(m_list->rowCount(), calls.size());
            for (const auto &call : calls) {
                const auto entry = entryOf(call.id);
                QVERIFY2(entry, call.id.c_str());
                QCOMPARE(entry->isNotConnected(), call.notConnected);
                QCOMPARE(entry->invalidNumber(), call.invalid);
                QCOMPARE(entry->outcomeReason(), call.reason);
                // A failed attempt shows the number that was dialled, never a name, written as
                // a row of that number without a name writes it.
                if (call.notConnected || call.invalid)
                    QCOMPARE(entry->displayName(),
                             RemotePartyFormatter::format(entry->snapshot().number, QString(), QString(),
                                                          Utils::getConfiguredCountryCode())
                                 .primaryText);
            }
            QCOMPARE(entryOf(calls[0].id)->attemptCount(), 2);
            QCOMPARE(entryOf(calls[1].id)->attemptCount(), 2);
            QCOMPARE(entryOf(calls[2].id)->attemptCount(), 1);
            QCOMPARE(entryOf(calls[3].id)->attemptCount(), 1);
            QCOMPARE(entryOf(calls[6].id)->attemptCount(), 1);
            QCOMPARE(entryOf(calls[7].id)->attemptCount(), 0);
            // The invalid number has no attempts, but the day's count holds it: the "Not
            // connected" list shows it with the seven attempts.
            QCOMPARE(entryOf(calls.last().id)->attemptCount(), 0);
            QCOMPARE(m_list->notConnectedTodayCount(), 8);
        }
        // The list holds the SDK's newest-first order reversed; the views turn it back.
        QCOMPARE(m_list->entryAt(m_list->rowCount() - 1)->callId(), QString::fromStdString(calls.last().id));
        QCOMPARE(m_list->entryAt(0)->callId(), QString::fromStdString(calls.first().id));
    }

    // The stored outcome wins over a log that lost its refusal, and a stored connected flag
    // makes a refused-looking call no attempt; a log's own final code stays.
    void storedOutcomeIsRead_data() {
        QTest::addColumn<int>("logCode");
        QTest::addColumn<int>("storedCode");
        QTest::addColumn<bool>("storedConnected");
        QTest::addColumn<bool>("notConnected");
        QTest::addColumn<int>("reason");
        QTest::newRow("log lost 486") << 0 << 486 << false << true << 2;
        QTest::newRow("log 484 stays") << 484 << 486 << false << false << 0;
        QTest::newRow("connected 487") << 487 << 487 << true << false << 0;
        QTest::newRow("nothing stored") << 0 << 0 << false << true << 1;
    }
    void storedOutcomeIsRead() {
        QFETCH(int, logCode);
        QFETCH(int, storedCode);
        QFETCH(bool, storedConnected);
        QFETCH(bool, notConnected);
        QFETCH(int, reason);
        const std::string id = seed("sip:5550111222@example.com", Dir::Outgoing, Status::Aborted, 30, 0, logCode);
        if (storedCode || storedConnected)
            QVERIFY(inSdk([&] {
                return m_model->getSipStore()->put(u"sip:alice@example.org"_s, QString::fromStdString(id), storedCode,
                                                   storedConnected);
            }));
        rebuild();
        const auto entry = entryOf(id);
        QVERIFY(entry);
        QCOMPARE(entry->isNotConnected(), notConnected);
        QCOMPARE(entry->outcomeReason(), reason);
    }

    // Do-not-disturb declines are missed calls of their own kind; the key is exact and only
    // marks incoming calls.
    void dndAndMissedMarks_data() {
        QTest::addColumn<int>("dir");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("refKey");
        QTest::addColumn<bool>("dnd");
        QTest::addColumn<bool>("missed");
        QTest::newRow("dnd declined") << int(Dir::Incoming) << int(Status::Declined) << u"rururarezov-dnd"_s << true << true;
        QTest::newRow("declined") << int(Dir::Incoming) << int(Status::Declined) << QString() << false << false;
        QTest::newRow("early aborted") << int(Dir::Incoming) << int(Status::EarlyAborted) << QString() << false << true;
        QTest::newRow("key in capitals") << int(Dir::Incoming) << int(Status::Declined) << u"RURURAREZOV-DND"_s << false << false;
        QTest::newRow("outgoing with key") << int(Dir::Outgoing) << int(Status::Missed) << u"rururarezov-dnd"_s << false << false;
    }
    void dndAndMissedMarks() {
        QFETCH(int, dir);
        QFETCH(int, status);
        QFETCH(QString, refKey);
        QFETCH(bool, dnd);
        QFETCH(bool, missed);
        const std::string id = seed("sip:5550122333@example.com", Dir(dir), Status(status), 30);
        if (!refKey.isEmpty())
            inSdk([&] { m_core->findCallLogFromCallId(id)->setRefKey(refKey.toStdString()); });
        rebuild();
        const auto entry = entryOf(id);
        QVERIFY(entry);
        QCOMPARE(entry->isDnd(), dnd);
        QCOMPARE(entry->isMissed(), missed);
    }

    // A contact made later names the row, whether it has the party's address or its number
    // only, and its removal takes the name away again; a failed attempt to the same number
    // keeps showing the number.
    void contactsRenameRows_data() {
        QTest::addColumn<QString>("saved");
        QTest::newRow("by its address") << u"sip:5550133444@example.com"_s;
        QTest::newRow("by its number only") << u"555 013 3444"_s;
    }
    void contactsRenameRows() {
        QFETCH(QString, saved);
        const std::string answered = seed("sip:5550133444@example.com", Dir::Incoming, Status::Success, 60, 30);
        const std::string attempt = seed("sip:5550133444@example.com", Dir::Outgoing, Status::Declined, 30, 0, 486);
        rebuild();
        const auto entry = entryOf(answered);
        const auto outcome = entryOf(attempt);
        QVERIFY(entry && outcome);
        const QString before = entry->displayName();
        QVERIFY(!before.contains(u"Carol"_s));
        QSignalSpy updated(entry.data(), &CallHistoryCore::friendUpdated);
        QVERIFY(updated.isValid());

        const auto contact = addContact("Carol Contact", saved.toStdString());
        // The failed attempt reads as the answered call read before the contact named it.
        QCOMPARE(outcome->displayName(), before);
        QTRY_COMPARE(entry->displayName(), u"Carol Contact"_s);
        QVERIFY(updated.count() >= 1);
        QCOMPARE(outcome->displayName(), before);

        inSdk([&] {
            m_core->getDefaultFriendList()->removeFriend(contact);
            emit m_model->friendRemoved(contact);
        });
        QTRY_COMPARE(entry->displayName(), before);
        QCOMPARE(outcome->displayName(), before);
    }

    // The star of a row stars the number: a minimal contact is made when none carries it, and
    // every row of that number follows.
    void starFromRow() {
        const std::string first = seed("sip:5550144555@example.com", Dir::Incoming, Status::Success, 60, 30);
        const std::string second = seed("sip:5550144555@example.com", Dir::Incoming, Status::Missed, 30);
        rebuild();
        const auto entry = entryOf(first);
        const auto other = entryOf(second);
        QVERIFY(entry && other);
        QVERIFY(entry->canFavorite());
        QVERIFY(!entry->isFavorite());
        emit entry->lSetFavorite(true);
        QTRY_VERIFY(entry->isFavorite());
        QTRY_VERIFY(other->isFavorite());
        const bool inAppList = inSdk([&] {
            const auto list = ToolModel::getAppFriendList();
            if (!list)
                return false;
            for (const auto &contact : list->getFriends())
                if (contact->getStarred())
                    return true;
            return false;
        });
        QVERIFY(inAppList);
        emit entry->lSetFavorite(false);
        QTRY_VERIFY(!entry->isFavorite());
        QTRY_VERIFY(!other->isFavorite());
    }

    // A row's removal deletes its log and stored outcome and recounts the attempts; a log the
    // SDK keeps keeps its row and is reported.
    void removeOneEntry() {
        setParty("5550155666", OnInvite::Refuse, 486);
        const std::string a = callAndWait("5550155666");
        const std::string b = callAndWait("5550155666");
        QVERIFY(!a.empty() && !b.empty());
        QTRY_VERIFY(QFile::exists(outcomeFile(a)));
        rebuild();
        QCOMPARE(entryOf(b)->attemptCount(), 2);
        QSignalSpy failed(m_list.data(), &CallHistoryList::removeFailed);
        QVERIFY(failed.isValid());

        inSdk([&] { tavrel::TestControl::refuseCallLogRemoval(m_core, true); });
        entryOf(a)->remove();
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.takeFirst().at(0).toString(), QString::fromStdString(a));
        QVERIFY(entryOf(a));
        QVERIFY(inHistory(a));
        inSdk([&] { tavrel::TestControl::refuseCallLogRemoval(m_core, false); });

        entryOf(a)->remove();
        QTRY_VERIFY(!entryOf(a));
        QVERIFY(!inHistory(a));
        QTRY_VERIFY(!QFile::exists(outcomeFile(a)));
        QCOMPARE(entryOf(b)->attemptCount(), 1);
        QCOMPARE(m_list->notConnectedTodayCount(), 1);
        QCOMPARE(failed.count(), 0);
    }

    // "Delete history" of one party deletes that party only; an empty text deletes nothing.
    void removePartyHistory_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("exact party") << u"sip:100@a.com"_s << QStringList{u"sip:100@a.com"_s};
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("blank") << u"  "_s << QStringList();
        QTest::newRow("another user") << u"sip:1000@a.com"_s << QStringList();
    }
    void removePartyHistory() {
        QFETCH(QString, filter);
        QFETCH(QStringList, gone);
        const QStringList parties{u"sip:100@a.com"_s, u"sip:100@a.com.au"_s, u"sip:1001@a.com"_s};
        QHash<QString, std::string> ids;
        for (const QString &party : parties)
            ids[party] = seed(party.toStdString(), Dir::Incoming, Status::Success, 30, 10);
        rebuild();
        QCOMPARE(m_list->rowCount(), parties.size());
        QSignalSpy removedRows(m_list.data(), &QAbstractItemModel::rowsRemoved);
        QVERIFY(removedRows.isValid());
        m_list->removeEntriesWithFilter(filter);
        if (!gone.isEmpty())
            QVERIFY(removedRows.wait(10000));
        waitSdkIdle();
        QCoreApplication::processEvents();
        for (const QString &party : parties) {
            const bool expectedGone = gone.contains(party);
            QCOMPARE(inHistory(ids[party]), !expectedGone);
            QCOMPARE(!entryOf(ids[party]), expectedGone);
        }
    }

    // Clearing empties the SDK's logs, and the rows go once it has: a history the SDK kept
    // stays listed, never shown gone, and each kept call is reported.
    void removeAll() {
        seed("sip:5550166777@example.com", Dir::Outgoing, Status::Declined, 60, 0, 486);
        seed("sip:5550166888@example.com", Dir::Incoming, Status::Success, 30, 20);
        rebuild();
        QCOMPARE(m_list->notConnectedTodayCount(), 1);
        QSignalSpy failed(m_list.data(), &CallHistoryList::removeFailed);
        QVERIFY(failed.isValid());
        QSignalSpy reset(m_list.data(), &QAbstractItemModel::modelReset);
        QVERIFY(reset.isValid());

        inSdk([&] { tavrel::TestControl::refuseCallLogRemoval(m_core, true); });
        m_list->removeAllEntries();
        QCOMPARE(m_list->rowCount(), 2);
        QTRY_COMPARE(failed.count(), 2);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(m_list->rowCount(), 2);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(m_list->notConnectedTodayCount(), 1);
        QCOMPARE(inSdk([&] { return int(m_core->getCallLogs().size()); }), 2);
        inSdk([&] { tavrel::TestControl::refuseCallLogRemoval(m_core, false); });

        failed.clear();
        QSignalSpy count(m_list.data(), &CallHistoryList::notConnectedTodayCountChanged);
        QVERIFY(count.isValid());
        m_list->removeAllEntries();
        QCOMPARE(m_list->rowCount(), 2);
        QTRY_COMPARE(m_list->rowCount(), 0);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(m_list->notConnectedTodayCount(), 0);
        QCOMPARE(count.count(), 1);
        QCOMPARE(inSdk([&] { return int(m_core->getCallLogs().size()); }), 0);
        QCOMPARE(failed.count(), 0);
    }

    // The proxy shows the list newest first, by kind and by a literal text in any case (the
    // "Not connected" kind with the call to an invalid number, as its count has it); an unknown
    // kind shows nothing.
    void proxyFilters_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        const QString a = u"sip:5550177001@example.com"_s, b = u"sip:5550177002@example.com"_s,
                      c = u"sip:dot.user@example.com"_s, d = u"sip:dotXuser@example.com"_s,
                      e = u"sip:5550177003@example.com"_s;
        QTest::newRow("all") << 0 << QString() << QStringList{d, c, b, e, a};
        QTest::newRow("star") << 0 << u"*"_s << QStringList{d, c, b, e, a};
        QTest::newRow("missed") << 1 << QString() << QStringList{b};
        QTest::newRow("not connected") << 2 << QString() << QStringList{e, a};
        QTest::newRow("dot is literal") << 0 << u"dot.user"_s << QStringList{c};
        QTest::newRow("other case") << 0 << u"DOTXUSER"_s << QStringList{d};
        QTest::newRow("missed with text") << 1 << u"77001"_s << QStringList();
        QTest::newRow("number of a failed attempt") << 2 << u"0177001"_s << QStringList{a};
        QTest::newRow("unknown kind") << 3 << QString() << QStringList();
    }
    void proxyFilters() {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        seed("sip:5550177001@example.com", Dir::Outgoing, Status::Declined, 40, 0, 486);
        seed("sip:5550177003@example.com", Dir::Outgoing, Status::Aborted, 35, 0, 484);
        seed("sip:5550177002@example.com", Dir::Incoming, Status::Missed, 30);
        seed("sip:dot.user@example.com", Dir::Incoming, Status::Success, 20, 10);
        seed("sip:dotXuser@example.com", Dir::Incoming, Status::Success, 10, 10);
        CallHistoryProxy proxy;
        new QAbstractItemModelTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning, &proxy);
        QCOMPARE(proxy.historyList(), m_list);
        rebuild();
        proxy.setFilterType(type);
        proxy.setFilterText(text);
        QStringList addresses;
        for (int row = 0; row < proxy.getCount(); ++row)
            addresses << proxy.getAt(row).value<CallHistoryGui *>()->getCore()->remoteAddress();
        QCOMPARE(addresses, shown);
    }

    // A search shows the rows whose name or address holds its text in any case, newest first,
    // read against the entries themselves: after the rows are built, after a contact renames
    // one of them, and after another is removed.
    void searchFollowsRowsAndNames_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("everything") << QString();
        QTest::newRow("a number") << u"5550188002"_s;
        QTest::newRow("numbers in common") << u"555018800"_s;
        QTest::newRow("the contact's name") << u"carol"_s;
        QTest::newRow("the name in capitals") << u"CAROL CONTACT"_s;
        QTest::newRow("the domain") << u"example.com"_s;
        QTest::newRow("the address's scheme") << u"sip:5550188003"_s;
        QTest::newRow("nowhere") << u"zz-nowhere"_s;
    }
    void searchFollowsRowsAndNames() {
        QFETCH(QString, text);
        for (int i = 1; i <= 4; ++i)
            seed("sip:555018800" + std::to_string(i) + "@example.com", Dir::Incoming, Status::Success, 60 - i, 10);
        const std::string removed = seed("sip:5550188005@example.com", Dir::Incoming, Status::Success, 30, 10);
        rebuild();
        CallHistoryProxy proxy;
        new QAbstractItemModelTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning, &proxy);
        // Each text typed anew, as a search field sets it.
        const auto search = [&] {
            proxy.setFilterText(u"#"_s);
            proxy.setFilterText(text);
            QStringList shown;
            for (int row = 0; row < proxy.getCount(); ++row)
                shown << proxy.getAt(row).value<CallHistoryGui *>()->getCore()->remoteAddress();
            return shown;
        };
        const auto expected = [&] {
            QStringList wanted;
            for (int row = m_list->rowCount() - 1; row >= 0; --row) {
                const auto entry = m_list->entryAt(row);
                if (entry->displayName().contains(text, Qt::CaseInsensitive) ||
                    entry->remoteAddress().contains(text, Qt::CaseInsensitive))
                    wanted << entry->remoteAddress();
            }
            return wanted;
        };
        QCOMPARE(search(), expected());

        addContact("Carol Contact", "sip:5550188002@example.com");
        QTRY_COMPARE(entryOf(seedCallIdOf(u"sip:5550188002@example.com"_s))->displayName(), u"Carol Contact"_s);
        QCOMPARE(search(), expected());

        entryOf(removed)->remove();
        QTRY_VERIFY(!entryOf(removed));
        QCOMPARE(search(), expected());
    }

    // Rebuilds asked before the SDK thread gets to them make one rebuild, which reads the
    // history as the last of them left it; each request still announces its reset.
    void burstOfRebuildsGivesTheLastState() {
        seed("sip:5550199001@example.com", Dir::Incoming, Status::Success, 60, 10);
        rebuild();
        QSignalSpy resets(m_list.data(), &QAbstractItemModel::modelReset);
        QSignalSpy announced(m_list.data(), &CallHistoryList::listAboutToBeReset);
        QVERIFY(resets.isValid() && announced.isValid());
        // The SDK thread is held while the requests are made; the last call comes in before it
        // is let go, as a call ending during a burst of reloads does.
        QSemaphore requested;
        QMetaObject::invokeMethod(m_model.get(), [&] {
            requested.acquire();
            tavrel::TestControl::addCallLog(m_core, Dir::Incoming, "sip:5550199002@example.com", Status::Missed,
                                            time(nullptr) - 5, 0, 0);
        }, Qt::QueuedConnection);
        emit m_list->lUpdate(true);
        emit m_list->lUpdate(false);
        emit m_list->lUpdate(true);
        requested.release();
        QVERIFY(resets.wait(10000));
        waitSdkIdle();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(announced.count(), 2);
        QCOMPARE(m_list->rowCount(), 2);
        QCOMPARE(m_list->entryAt(1)->remoteAddress(), u"sip:5550199002@example.com"_s);
        QVERIFY(m_list->entryAt(1)->isMissed());

        // A request made after that rebuild started gets one of its own.
        emit m_list->lUpdate(false);
        QVERIFY(resets.wait(10000));
        QCOMPARE(resets.count(), 2);
    }

    // Every proxy shares the application's list; a reload through one, and a change of the
    // local date, rebuild it once per proxy.
    void proxiesShareOneList() {
        CallHistoryProxy first;
        CallHistoryProxy second;
        QCOMPARE(first.historyList(), m_list);
        QCOMPARE(second.historyList(), m_list);
        QSignalSpy announced(m_list.data(), &CallHistoryList::listAboutToBeReset);
        QSignalSpy secondReset(&second, &QAbstractItemModel::modelReset);
        QVERIFY(announced.isValid() && secondReset.isValid());
        first.reload();
        QTRY_VERIFY(secondReset.count() >= 1);
        QCOMPARE(announced.count(), 1);
        emit App::getInstance()->currentDateChanged();
        QCOMPARE(announced.count(), 3);
        waitSdkIdle();
    }

    // A call to a stored meeting, answered by its focus, offers that meeting with its entry,
    // named by the meeting's subject (its address when it has none), as the call log is read
    // back from the history file at the next start; any other call offers none.
    void meetingOfferedWithItsCall_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("shown");
        QTest::newRow("subject") << u"conf-4711"_s << u"Quarterly review"_s << u"Quarterly review"_s;
        QTest::newRow("no subject") << u"conf-4712"_s << QString() << u"conf-4712"_s;
    }
    void meetingOfferedWithItsCall() {
        QFETCH(QString, user);
        QFETCH(QString, subject);
        QFETCH(QString, shown);
        const std::string address = "sip:" + user.toStdString() + "@example.com";
        inSdk([&] {
            auto meeting = tavrel::ConferenceInfo::create();
            meeting->setUri(tavrel::Address::parse(address));
            meeting->setSubject(subject.toStdString());
            tavrel::TestControl::storeConferenceInformation(m_core, meeting);
            auto focus = tavrel::TestControl::party(m_core, user.toStdString(), "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = OnInvite::Answer;
            script.answerHeaders = {{"Contact", "<" + address + ">;isfocus"}};
            focus->setScript(script);
        });
        setParty("5550100201", OnInvite::Answer);
        const std::string meetingCall = callAndWait(user.toStdString());
        const std::string plainCall = callAndWait("5550100201");
        QVERIFY(!meetingCall.empty() && !plainCall.empty());
        rebuild();
        const auto entry = entryOf(meetingCall);
        QVERIFY(entry);
        QVERIFY(entry->isConference());
        ConferenceInfoGui *meeting = entry->getConferenceInfoGui();
        QVERIFY(meeting && meeting->getCore());
        QCOMPARE(meeting->getCore()->getSubject(), subject);
        QCOMPARE(meeting->getCore()->getUri(), QString::fromStdString(address));
        QCOMPARE(entry->getConferenceInfoGui(), meeting);
        QCOMPARE(entry->displayName(), shown);
        QCOMPARE(entry->remoteNumber(), QString());
        QVERIFY(!entryOf(plainCall)->getConferenceInfoGui());
        QVERIFY(!entryOf(plainCall)->isConference());
        // A contact of the meeting's address does not rename the meeting's row.
        addContact("Conference Room", address);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(entry->displayName(), shown);
    }

    // A call of supervision never shows, neither while it is up nor once it has ended.
    void supervisionCallLeftOut() {
        setParty("spytarget", OnInvite::Answer);
        const std::string visible = seed("sip:5550188999@example.com", Dir::Incoming, Status::Success, 30, 10);
        const auto call = inSdk([&] {
            const auto address = m_core->interpretUrl("sip:spytarget@example.com", false);
            SpyCallRegistry::markDial(address, u"Agent"_s);
            auto placed = m_core->inviteAddress(address);
            SpyCallRegistry::markCall(placed, u"Agent"_s);
            return placed;
        });
        QVERIFY(call);
        QTRY_COMPARE(stateOf(call), tavrel::Call::State::StreamsRunning);
        rebuild();
        QCOMPARE(m_list->rowCount(), 1);
        const std::string id = inSdk([&] { return call->getCallLog()->getCallId(); });
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_VERIFY(inHistory(id) && callsNb() == 0);
        rebuild();
        QCOMPARE(m_list->rowCount(), 1);
        QVERIFY(entryOf(visible));
        inSdk([&] { SpyCallRegistry::forget(call); });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCallHistoryList>(argc, argv);
}

#include "tst_CallHistoryList.moc"
