/*
 * Drives two AccountModel objects, alice on account 0 and bob on account 1, from inside the SDK
 * thread through inSdk(). Results are checked in two ways: parameters and config entries are read
 * back, and the text lines that the models' signals leave in one shared trace are compared. Both
 * models live for the whole run, so a test that changes an account mostly puts it back and waits
 * for registration before it ends. init() empties the trace between tests. removal() has to stay
 * the last slot, because Qt Test runs slots in declaration order and account 1 is gone afterwards.
 */
#include "app/App.h"
#include "model/account/AccountModel.h"
#include "model/core/CoreModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"
#include "tool/paths/Paths.h"

#include "sdk/MessageWaitingIndicationSummary.h"
#include "sdk/TestControl.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reg = tavrel::RegistrationState;

namespace {

// What a model emitted, as "signal args" lines, written in the SDK thread and read through a
// copy taken there.
struct Trace {
    // Guards lines: handlers append in the SDK thread while the test thread polls contains() from
    // a QTRY loop.
    QMutex mutex;
    QStringList lines;
    void add(const QString &line) {
        QMutexLocker lock(&mutex);
        lines << line;
    }
    int size() {
        QMutexLocker lock(&mutex);
        return int(lines.size());
    }
    bool contains(const QString &line) {
        QMutexLocker lock(&mutex);
        return lines.contains(line);
    }
    // Copies out and empties in one locked step, so a line added meanwhile lands in the next batch
    // instead of being lost or returned twice.
    QStringList take() {
        QMutexLocker lock(&mutex);
        return std::exchange(lines, {});
    }
};

// The section numbers give the list positions used by account() and makeModel(). The differences
// between the two are relied on: proxy_0 has a display name, which defaultAccount() expects in
// alice's name line, and publish=1; proxy_1 has neither, so bob's name is empty and presence()
// uses him for the case without publishing.
const QByteArray Profile = "[proxy_0]\n"
                           "reg_identity=\"Alice Agent\" <sip:alice@example.com>\n"
                           "reg_proxy=sip:example.com;transport=tls\n"
                           "reg_sendregister=1\n"
                           "publish=1\n"
                           "[proxy_1]\n"
                           "reg_identity=sip:bob@example.com\n"
                           "reg_proxy=sip:example.com;transport=tls\n"
                           "reg_sendregister=1\n"
                           "[ui]\nrc_version=10\n";

} // namespace

// The SDK-thread model of an account over the real core owner and the simulated registrar: its
// event handling, its parameter rules (TLS only, NAT traversal off, addresses that must
// parse), presence and the shared message-waiting figures.
class TestAccountModel : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::shared_ptr<AccountModel> m_alice;
    // Like alice's model, made once in initTestCase() and held until cleanupTestCase(), even
    // though removal() takes bob's account out of the core before that.
    std::shared_ptr<AccountModel> m_bob;
    // Shared by all traced models; the name at the start of a line tells them apart. The connected
    // lambdas hold a raw pointer to it, so the models must be released first, as cleanupTestCase()
    // does.
    Trace m_trace;

    // Looks the position up afresh on each call and does not check it, so the account must exist.
    // It is also called from lambdas that already run under inSdk(), which therefore has to accept
    // nested calls. A caller that needs an account after its removal must take the pointer
    // beforehand, as removal() does.
    std::shared_ptr<tavrel::Account> account(int index) {
        return inSdk([&] { return *std::next(m_core->getAccountList().begin(), index); });
    }
    // Builds a model on the account at this position. With listen off the model never gets a
    // pointer to itself, so a single reset() releases it and no onRemoveListener() is needed;
    // messageWaiting() uses that for a short-lived second model.
    std::shared_ptr<AccountModel> makeModel(int index, bool listen = true) {
        return inSdk([&] {
            auto model = Utils::makeQObject_ptr<AccountModel>(*std::next(m_core->getAccountList().begin(), index));
            if (listen)
                model->setSelf(model);
            // Connected after the model is fully set up, so handlers the model has on its own
            // signals run before the trace's; defaultAccount() expects lines in that order.
            // Position 0 is named alice, any other bob, so a second model on account 1 also writes
            // as bob.
            trace(model.get(), index == 0 ? u"alice"_s : u"bob"_s);
            return model;
        });
    }
    // Records the model's signals (SDK thread).
    void trace(AccountModel *model, const QString &who) {
        // The pointer and the name are captured by value because the connections outlive this
        // call.
        Trace *t = &m_trace;
        auto line = [t, who](const QString &text) { t->add(who + u' ' + text); };
        // The model is also the context object, so the lambda runs in the model's thread and the
        // connection ends with the model. The state is written as its number: the tests wait for
        // "state 2" as Ok and "state 3" as Cleared.
        connect(model, &AccountModel::registrationStateChanged, model,
                [line](const std::shared_ptr<tavrel::Account> &, Reg state, const std::string &) {
                    line(u"state %1"_s.arg(int(state)));
                });
        connect(model, &AccountModel::removed, model, [line] { line(u"removed"_s); });
        connect(model, &AccountModel::unreadNotificationsChanged, model,
                [line](int messages, int calls) { line(u"unread %1 %2"_s.arg(messages).arg(calls)); });
        connect(model, &AccountModel::defaultAccountChanged, model,
                [line](bool isDefault) { line(u"default %1"_s.arg(isDefault)); });
        connect(model, &AccountModel::pictureUriChanged, model, [line](const QString &uri) { line(u"picture "_s + uri); });
        connect(model, &AccountModel::displayNameChanged, model, [line](const QString &name) { line(u"name "_s + name); });
        connect(model, &AccountModel::voicemailCountChanged, model, [line](int n) { line(u"voicemail %1"_s.arg(n)); });
        connect(model, &AccountModel::showMwiChanged, model, [line](bool show) { line(u"mwi %1"_s.arg(show)); });
        connect(model, &AccountModel::transportChanged, model,
                [line](tavrel::TransportType type) { line(u"transport %1"_s.arg(int(type))); });
        connect(model, &AccountModel::registrarUriChanged, model, [line](const QString &v) { line(u"registrar "_s + v); });
        connect(model, &AccountModel::mwiServerAddressChanged, model, [line](const QString &v) { line(u"mwiServer "_s + v); });
        connect(model, &AccountModel::conferenceFactoryAddressChanged, model,
                [line](const QString &v) { line(u"factory "_s + v); });
        connect(model, &AccountModel::voicemailAddressChanged, model, [line](const QString &v) { line(u"vm "_s + v); });
        connect(model, &AccountModel::outboundProxyUriChanged, model, [line](const QString &v) { line(u"proxy "_s + v); });
        // The brackets make an empty value visible, as in "stun []". The other text lines simply
        // end in a blank when the value is empty, for example "alice factory ", and the expected
        // strings must keep that blank.
        connect(model, &AccountModel::stunServerChanged, model, [line](const QString &v) { line(u"stun ["_s + v + u']'); });
        connect(model, &AccountModel::iceEnabledChanged, model, [line](bool v) { line(u"ice %1"_s.arg(v)); });
        connect(model, &AccountModel::dialPlanChanged, model, [line](int i) { line(u"dialPlan %1"_s.arg(i)); });
        connect(model, &AccountModel::notificationsAllowedChanged, model,
                [line](bool v) { line(u"notifications %1"_s.arg(v)); });
        // Writes the presence by name and the flag as 0 or 1: a Busy chosen by the user gives
        // "presence Busy 1".
        connect(model, &AccountModel::presenceChanged, model, [line](TavrelEnums::Presence p, bool user) {
            line(u"presence %1 %2"_s.arg(TavrelEnums::toString(p)).arg(user));
        });
        connect(model, &AccountModel::setValueFailed, model, [line](const QString &text) { line(u"failed "_s + text); });
    }
    // The lines traced so far; registration and unread reports, which the registrar's traffic
    // brings at any time, only when asked for.
    QStringList traced(bool registration = false) {
        // Work already queued in the SDK thread must finish first; otherwise its lines would miss
        // this batch and turn up in the next one.
        waitSdkIdle();
        QStringList lines = m_trace.take();
        // The filtered lines are lost, since take() has already emptied the trace: a later
        // traced(true) cannot bring them back. A test that waits for a state or unread line
        // therefore polls m_trace.contains() before it calls traced().
        if (!registration)
            lines.removeIf([](const QString &line) { return line.contains(u" state "_s) || line.contains(u" unread "_s); });
        return lines;
    }
    // The reader runs in the SDK thread and hands back a std::string by value, so nothing of the
    // parameters is touched from the test thread. Position 0, alice, is the default.
    std::string param(const std::function<std::string(const tavrel::AccountParams &)> &read, int index = 0) {
        return inSdk([&] { return read(*account(index)->getParams()); });
    }
    // Only asks for the refresh; the outcome arrives later as a state line, so the caller has to
    // wait for it.
    void reregister(int index) {
        inSdk([&] { account(index)->refreshRegister(); });
    }

private slots:
    // Both accounts must be registered before the models are made, so that the traffic of the
    // first registration does not reach the trace.
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruaccountmodel"_s, Profile));
        QTRY_COMPARE(inSdk([&] { return int(account(1)->getState()); }), int(Reg::Ok));
        QTRY_COMPARE(defaultAccountState(), Reg::Ok);
        inSdk([&] { SettingsModel::create(m_core); });
        m_alice = makeModel(0);
        m_bob = makeModel(1);
    }
    void cleanupTestCase() {
        // A listening model holds itself until it leaves the account's listeners.
        inSdk([&] {
            m_alice->onRemoveListener();
            m_bob->onRemoveListener();
            m_alice.reset();
            m_bob.reset();
        });
        // Comes after the models are released, because they were built on accounts of this core.
        stopCoreModel();
    }
    // Runs before each test function and each data row, so lines left by the previous one, such as
    // those from putting a registrar back, are not compared in the next.
    void init() {
        traced();
    }

    // A registration that ends in Ok reports the unread figures first; other states carry none.
    void registrationReportsUnreadFirst() {
        // The counts must be in place before the refresh, as the report made on Ok carries them.
        // An unread line has messages first and calls second: 3 chat messages and 2 missed calls
        // give "alice unread 3 2".
        inSdk([&] {
            tavrel::TestControl::setMissedCallsCount(account(0), 2);
            tavrel::TestControl::setUnreadChatMessageCount(account(0), 3);
        });
        reregister(0);
        QTRY_VERIFY(m_trace.contains(u"alice state 2"_s));
        const QStringList lines = traced(true).filter(u"alice"_s);
        const int unread = lines.indexOf(u"alice unread 3 2"_s);
        // indexOf() returns -1 when the line is absent, and -1 would pass the order check below,
        // so presence is checked first.
        QVERIFY2(unread >= 0, qPrintable(lines.join(u'|')));
        // Compared with the last Ok, because an earlier registration may have left another "state
        // 2" in the same batch.
        QVERIFY(unread < lines.lastIndexOf(u"alice state 2"_s));
        // Reset reports even when the account is not registered; refresh only when it is.
        inSdk([&] {
            // The reset takes the calls from 2 to 0 and reports "3 0"; the refresh then reports
            // the same figures again, as the account is registered. That is why two equal lines
            // are expected.
            m_alice->resetMissedCallsCount();
            m_alice->refreshUnreadNotifications();
        });
        QCOMPARE(traced(true).filter(u"alice unread"_s), (QStringList{u"alice unread 3 0"_s, u"alice unread 3 0"_s}));
        // Puts the message count back to zero for the tests that follow; the missed calls were
        // reset above.
        inSdk([&] { tavrel::TestControl::setUnreadChatMessageCount(account(0), 0); });
    }

    // Only TLS is written; the text passed is what the registrar change reports.
    void transport_data() {
        // No row asks for TLS, so a TLS result can only come from the model's rule and not from
        // the request.
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("apply");
        QTest::newRow("udp applied") << int(tavrel::TransportType::Udp) << true;
        QTest::newRow("tcp applied") << int(tavrel::TransportType::Tcp) << true;
        QTest::newRow("udp dropped") << int(tavrel::TransportType::Udp) << false;
    }
    void transport() {
        QFETCH(int, requested);
        QFETCH(bool, apply);
        inSdk([&] {
            auto params = account(1)->getParams()->clone();
            // The TCP address is written straight to the account, past the model, so that a switch
            // to TLS can be seen. This write adds no line to the trace: the two lines expected
            // below both come from setTransport().
            params->setServerAddress(tavrel::Address::parse("sip:example.com;transport=tcp"));
            account(1)->setParams(params);
            m_bob->setTransport(tavrel::TransportType(requested), apply);
        });
        const QStringList lines = traced();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), u"bob transport %1"_s.arg(int(tavrel::TransportType::Tls)));
        // The address may be written with or without angle brackets, so both openings are
        // accepted.
        QVERIFY(lines.at(1).startsWith(u"bob registrar <sip:example.com"_s) || lines.at(1).startsWith(u"bob registrar sip:example.com"_s));
        QVERIFY(lines.at(1).contains(u"transport=tls"_s));
        const auto transport = inSdk([&] { return account(1)->getParams()->getTransport(); });
        // Both lines announce TLS whatever apply says, but the account changes only when it is
        // set: with apply the stored transport is TLS, without it the TCP written at the start is
        // still there.
        QCOMPARE(int(transport), int(apply ? tavrel::TransportType::Tls : tavrel::TransportType::Tcp));
        // Restores the TLS registrar for the next row; the lines this traces are dropped by
        // init().
        inSdk([&] { m_bob->setRegistrarUri(u"sip:example.com;transport=tls"_s); });
    }

    // No server address: nothing happens and nothing is said.
    void transportWithoutServer() {
        inSdk([&] {
            auto params = account(1)->getParams()->clone();
            // Takes the server address away altogether, so setTransport() has no address to
            // rewrite.
            params->setServerAddress(nullptr);
            account(1)->setParams(params);
            m_bob->setTransport(tavrel::TransportType::Udp, true);
        });
        // An empty list also rules out a "failed" line: a missing server address is not treated as
        // an error.
        QCOMPARE(traced(), QStringList());
        inSdk([&] { m_bob->setRegistrarUri(u"sip:example.com;transport=tls"_s); });
        // Bob needs his registrar back and must be registered again before the next test relies on
        // him.
        QTRY_COMPARE(inSdk([&] { return int(account(1)->getState()); }), int(Reg::Ok));
    }

    // The reported text and the stored value differ on purpose: asking for transport=tcp reports
    // exactly that text, while the account's parameters hold TLS.
    void registrar() {
        inSdk([&] { m_bob->setRegistrarUri(u"sip:example.com;transport=tcp"_s); });
        QCOMPARE(traced().filter(u"bob registrar"_s), QStringList{u"bob registrar sip:example.com;transport=tcp"_s});
        QCOMPARE(int(inSdk([&] { return account(1)->getParams()->getTransport(); })), int(tavrel::TransportType::Tls));
        inSdk([&] { m_bob->setRegistrarUri(u"sip:example.com;transport=tls"_s); });
        traced();
        // Text that gives no address: the parameters stay, the failure is reported.
        const std::string before = param([](const tavrel::AccountParams &p) { return p.getServerAddress()->asString(); }, 1);
        // A scheme with nothing behind it does not parse as an address. The failure line must be
        // the single line traced, so no registrar change may be reported along with it.
        inSdk([&] { m_bob->setRegistrarUri(u"sip:"_s); });
        QCOMPARE(traced(), (QStringList{u"bob failed Unable to set server address, failed creating address from sip:"_s}));
        QCOMPARE(param([](const tavrel::AccountParams &p) { return p.getServerAddress()->asString(); }, 1), before);
        QTRY_COMPARE(inSdk([&] { return int(account(1)->getState()); }), int(Reg::Ok));
    }

    // Address fields: empty text clears; an address that does not parse is reported; the MWI
    // server is only rewritten when it changes.
    void addresses() {
        inSdk([&] { m_alice->setConferenceFactoryAddress(u"sip:conf@example.com"_s); });
        QCOMPARE(traced(), (QStringList{u"alice factory sip:conf@example.com"_s}));
        QCOMPARE(inSdk([&] { return m_alice->getConferenceFactoryAddress(); }), u"sip:conf@example.com"_s);
        // An empty text is a valid request to clear, not a parse failure: it is reported as a
        // change to an empty value, and the getter then returns an empty string.
        inSdk([&] { m_alice->setConferenceFactoryAddress(QString()); });
        QCOMPARE(traced(), (QStringList{u"alice factory "_s}));
        QCOMPARE(inSdk([&] { return m_alice->getConferenceFactoryAddress(); }), QString());

        inSdk([&] { m_alice->setMwiServerAddress(u"sip:mwi@example.com"_s); });
        QCOMPARE(traced(), (QStringList{u"alice mwiServer sip:mwi@example.com"_s}));
        // Differs from the stored address only in the case of the host name, so it counts as
        // unchanged: nothing is written and nothing is reported.
        inSdk([&] { m_alice->setMwiServerAddress(u"sip:mwi@EXAMPLE.com"_s); }); // weakly equal
        QCOMPARE(traced(), QStringList());
        inSdk([&] { m_alice->setMwiServerAddress(QString()); });
        QCOMPARE(traced(), (QStringList{u"alice mwiServer "_s}));
        QCOMPARE(inSdk([&] { return m_alice->getMwiServerAddress(); }), QString());

        inSdk([&] { m_alice->setVoicemailAddress(u"sip:"_s); });
        QCOMPARE(traced(), (QStringList{u"alice failed Unable to set voicemail address, failed creating address from sip:"_s}));
        // A routing address the account refuses to apply is a failure too.
        inSdk([&] {
            // Affects one setParams() call only. The same proxy text is therefore refused here and
            // accepted when it is set again below.
            tavrel::TestControl::failNextSetParams(account(0));
            m_alice->setOutboundProxyUri(u"sip:proxy.example.com"_s);
        });
        QCOMPARE(traced(), (QStringList{u"alice failed Unable to set the routing address from sip:proxy.example.com. "
                                        u"Contact your administrator."_s}));
        inSdk([&] { m_alice->setOutboundProxyUri(u"sip:proxy.example.com"_s); });
        // The line carries the resulting address rather than the text passed:
        // sip:proxy.example.com comes back with ;transport=tls added.
        QCOMPARE(traced(), (QStringList{u"alice proxy sip:proxy.example.com;transport=tls"_s}));
        inSdk([&] {
            auto params = account(0)->getParams()->clone();
            // Switches the proxy off directly on the account, then waits for Ok, so later tests do
            // not register through a proxy that exists only in this one.
            params->enableOutboundProxy(false);
            account(0)->setParams(params);
        });
        QTRY_COMPARE(defaultAccountState(), Reg::Ok);
        traced();
    }

    // NAT traversal stays off whatever is asked.
    void natTraversalRefused() {
        // Must exist before the calls, since it has to catch the warnings they log.
        LogCapture logs;
        inSdk([&] {
            m_alice->setStunServer(u"stun.example.com"_s);
            m_alice->setIceEnabled(true);
        });
        // Both setters still emit their signal, but with the value in force, empty and 0, so
        // whoever asked learns that the setting did not change.
        QCOMPARE(traced(), (QStringList{u"alice stun []"_s, u"alice ice 0"_s}));
        QCOMPARE(inSdk([&] { return m_alice->getStunServer(); }), QString());
        QVERIFY(!inSdk([&] { return m_alice->getIceEnabled(); }));
        QCOMPARE(logs.count(QtWarningMsg, u"Ignoring STUN server: NAT traversal is disabled by policy."_s), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"Ignoring ICE request: NAT traversal is disabled by policy."_s), 1);
    }

    // The settings pages are absolute http or https URLs with a host, or nothing.
    void settingsUrl_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https between blanks") << u"  https://portal.example.com/fwd  "_s << u"https://portal.example.com/fwd"_s;
        QTest::newRow("http") << u"http://portal.example.com"_s << u"http://portal.example.com"_s;
        QTest::newRow("ftp") << u"ftp://portal.example.com"_s << QString();
        QTest::newRow("no scheme") << u"portal.example.com/fwd"_s << QString();
        // The URL parser keeps schemes in lower case.
        QTest::newRow("upper-case scheme") << u"HTTPS://portal.example.com"_s << u"HTTPS://portal.example.com"_s;
        QTest::newRow("no host") << u"https:///path"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void settingsUrl() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QString read = inSdk([&] {
            auto params = account(0)->getParams()->clone();
            // The value goes into the parameters unchecked, so the test covers what the getter
            // does on reading: it trims blanks, and gives an empty string for anything that is not
            // an acceptable URL.
            params->addCustomParam(AccountModel::CallForwardingSettingsUrlKey, value.toStdString());
            account(0)->setParams(params);
            return m_alice->getCallForwardingSettingsUrl();
        });
        QCOMPARE(read, expected);
    }

    // The import copies the configured URLs into the parameters only where they differ.
    void importSettingsUrls() {
        // The section proxy_1 belongs to bob. The entry is removed again right after the import,
        // so the URL read back below can only come from his account parameters.
        inSdk([&] {
            auto config = m_core->getConfig();
            config->setString("proxy_1", AccountModel::VoicemailSettingsUrlKey, "https://vm.example.com");
            AccountModel::importDurvaniSettingsUrls(m_core);
            config->cleanEntry("proxy_1", AccountModel::VoicemailSettingsUrlKey);
        });
        QCOMPARE(inSdk([&] { return m_bob->getVoicemailSettingsUrl(); }), u"https://vm.example.com"_s);
        // No such entry was configured, so the import must leave this URL empty.
        QCOMPARE(inSdk([&] { return m_bob->getCallForwardingSettingsUrl(); }), QString());
        // A null core has to be accepted and do nothing.
        inSdk([&] { AccountModel::importDurvaniSettingsUrls(nullptr); });
    }

    // An automatic presence never overrides one the user chose; a reset to automatic does.
    void presence() {
        // The section name is asked for on each read instead of being written out. The default
        // "<absent>" tells a deleted entry from one that is there but empty.
        const auto section = [&] { return inSdk([&] { return ToolModel::configAccountSection(account(0)); }); };
        const auto config = [&](const char *key) {
            return inSdk([&] { return m_core->getConfig()->getString(section(), key, "<absent>"); });
        };
        // The first flag marks a choice made by the user, the second a reset to automatic. A
        // user's choice is stored in the config together with its note.
        inSdk([&] { m_alice->setPresence(TavrelEnums::Presence::Busy, true, false, u"lunch"_s); });
        QVERIFY(traced().contains(u"alice presence Busy 1"_s));
        QCOMPARE(config("explicit_presence"), std::string("Busy"));
        QCOMPARE(config("presence_note"), std::string("lunch"));
        // Neither chosen by the user nor a reset: the stored Busy wins, so no line is traced.
        inSdk([&] { m_alice->setPresence(TavrelEnums::Presence::Online, false, false, QString()); });
        QCOMPARE(traced(), QStringList());
        // The reset flag lets the automatic value through and also deletes the stored choice;
        // without that deletion Busy would go on blocking automatic changes.
        inSdk([&] { m_alice->setPresence(TavrelEnums::Presence::Online, false, true, QString()); });
        QVERIFY(traced().contains(u"alice presence Online 0"_s));
        QCOMPARE(config("explicit_presence"), std::string("<absent>"));
        // Undefined is ignored even when it comes as the user's choice.
        inSdk([&] { m_alice->setPresence(TavrelEnums::Presence::Undefined, true, false, QString()); });
        QCOMPARE(traced(), QStringList());
        // Publishing off: nothing at all.
        inSdk([&] { m_bob->setPresence(TavrelEnums::Presence::Away, true, false, QString()); });
        QCOMPARE(traced(), QStringList());
    }

    // The window's activity and each call ask for a presence over and over: the log gets a line
    // when the presence changes, none for a repeat.
    void presenceLoggedOnChange() {
        // These are static because a Qt message handler is a plain function pointer, so the lambda
        // below cannot capture anything. They keep their values between runs, hence the clear().
        static QMutex mutex;
        static QStringList lines;
        static QtMessageHandler previous = nullptr;
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            // Keeps the text from "presence set to" on, so whatever stands before it in the log
            // line does not enter the comparison.
            if (text.contains(u"presence set to"_s)) {
                QMutexLocker lock(&mutex);
                lines << text.mid(text.indexOf(u"presence set to"_s));
            }
            // Still null for a message that arrives after the handler is installed but before the
            // install call has returned its predecessor.
            if (previous)
                previous(type, context, text);
        });
        // Five requests but two changes: presence() left alice Online, so the first Away is a
        // change, the next two repeat it, then Online changes once and repeats once.
        for (const auto presence : {TavrelEnums::Presence::Away, TavrelEnums::Presence::Away, TavrelEnums::Presence::Away,
                                    TavrelEnums::Presence::Online, TavrelEnums::Presence::Online})
            inSdk([&] { m_alice->setPresence(presence, false, true, QString()); });
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the handler installed.
        qInstallMessageHandler(previous);
        QMutexLocker lock(&mutex);
        QCOMPARE(lines, (QStringList{u"presence set to Away"_s, u"presence set to Online"_s}));
    }

    // What each presence does to notifications, friend-list subscriptions and ringing.
    void presenceEffects_data() {
        QTest::addColumn<int>("presence");
        QTest::addColumn<bool>("awayAllowed");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<bool>("subscriptions");
        // An int rather than a bool, so that it can be compared with a config read whose default
        // is -1.
        QTest::addColumn<int>("disableRinging");
        QTest::newRow("online") << int(TavrelEnums::Presence::Online) << true << true << true << 0;
        QTest::newRow("away allowed") << int(TavrelEnums::Presence::Away) << true << true << true << 0;
        QTest::newRow("away refused") << int(TavrelEnums::Presence::Away) << false << false << true << 0;
        // The away setting counts for Away alone: it is off here as in the row above, yet
        // notifications stay allowed.
        QTest::newRow("busy") << int(TavrelEnums::Presence::Busy) << false << true << true << 0;
        QTest::newRow("do not disturb") << int(TavrelEnums::Presence::DoNotDisturb) << true << false << true << 1;
        QTest::newRow("offline") << int(TavrelEnums::Presence::Offline) << true << false << false << 0;
    }
    void presenceEffects() {
        QFETCH(int, presence);
        QFETCH(bool, awayAllowed);
        QFETCH(bool, notifications);
        QFETCH(bool, subscriptions);
        QFETCH(int, disableRinging);
        inSdk([&] {
            auto config = m_core->getConfig();
            // Written before the presence is set, because the notification rule for Away is worked
            // out from it.
            config->setBool(ToolModel::configAccountSection(account(0)), "allow_notifications_in_presence_away", awayAllowed);
            m_alice->setPresence(TavrelEnums::Presence(presence), false, true, QString());
        });
        // The line is expected in all rows, also where the permission is the same as in the row
        // before.
        QVERIFY(traced().contains(u"alice notifications %1"_s.arg(notifications)));
        QCOMPARE(inSdk([&] { return m_alice->getNotificationsAllowed(); }), notifications);
        QCOMPARE(inSdk([&] { return m_core->getDefaultFriendList()->subscriptionsEnabled(); }), subscriptions);
        // A missing entry reads as -1 and matches neither 0 nor 1, so the presence must really
        // have written this setting.
        QCOMPARE(inSdk([&] { return m_core->getConfig()->getInt("sound", "disable_ringing", -1); }), disableRinging);
    }

    // Message waiting: one count per summary (the last one stays), shared by every model of the
    // account, including one made later.
    void messageWaiting() {
        inSdk([&] {
            using Summary = tavrel::MessageWaitingIndicationSummary;
            // Three voice summaries in one indication. The first number of each is the one
            // reported, giving 2, 5 and 4; the other numbers vary without showing up in the trace.
            tavrel::TestControl::injectMessageWaiting(
                account(1), tavrel::MessageWaitingIndication::create(
                                true, {Summary::create(Summary::ContextClass::Voice, 2, 0, 1, 0), Summary::create(Summary::ContextClass::Voice, 5, 1, 0, 0), Summary::create(Summary::ContextClass::Voice, 4, 0, 0, 0)}));
        });
        // The mwi line comes after all the counts, so once it is there the whole sequence is
        // complete.
        QTRY_VERIFY(m_trace.contains(u"bob mwi 1"_s));
        QCOMPARE(traced(), (QStringList{u"bob voicemail 2"_s, u"bob voicemail 5"_s, u"bob voicemail 4"_s, u"bob mwi 1"_s}));
        // Made after the indication arrived and not listening, yet it answers 4 and true: the
        // figures are kept with the account, not in the model that received them.
        auto later = makeModel(1, false);
        QCOMPARE(inSdk([&] { return later->getVoicemailCount(); }), 4);
        QVERIFY(inSdk([&] { return later->getShowMwi(); }));
        inSdk([&] {
            // An indication without summaries turns the flag off but says nothing about the count,
            // which stays at 4.
            tavrel::TestControl::injectMessageWaiting(account(1), tavrel::MessageWaitingIndication::create(false, {}));
        });
        QTRY_VERIFY(m_trace.contains(u"bob mwi 0"_s));
        // One line although two models trace as bob: the later one does not listen and so emits
        // nothing, while its getters still see the shared figures.
        QCOMPARE(traced(), (QStringList{u"bob mwi 0"_s}));
        QCOMPARE(inSdk([&] { return later->getVoicemailCount(); }), 4);
        inSdk([&] { later.reset(); });
    }

    // Choosing a default: every model answers for its own account, then its picture and name.
    void defaultAccount() {
        inSdk([&] { m_bob->setDefault(); });
        QTRY_VERIFY(m_trace.contains(u"bob name "_s));
        const QStringList lines = traced();
        // The picture and name come from the model's own handler of the default change, which
        // was connected before this trace.
        QCOMPARE(lines.filter(u"alice"_s), (QStringList{u"alice picture "_s, u"alice name Alice Agent"_s, u"alice default 0"_s}));
        // Lines are compared per model, so it does not matter which model answers first. Bob has
        // neither a picture nor a display name, hence the two lines with empty values.
        QCOMPARE(lines.filter(u"bob"_s), (QStringList{u"bob picture "_s, u"bob name "_s, u"bob default 1"_s}));
        // Alice has to be the default again, as other tests watch her through
        // defaultAccountState().
        inSdk([&] { m_alice->setDefault(); });
        QTRY_VERIFY(m_trace.contains(u"alice default 1"_s));
        traced();
    }

    // Only a picture inside the avatars folder is deleted when it is replaced.
    void pictureReplaced_data() {
        QTest::addColumn<QString>("current"); // %1: the avatars folder, %2: a folder outside it
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("provider uri") << u"image://avatar/a.png"_s << u"%1/a.png"_s << true;
        QTest::newRow("path in folder") << u"%1/b.png"_s << u"%1/b.png"_s << true;
        QTest::newRow("path outside") << u"%2/c.png"_s << u"%2/c.png"_s << false;
        // Starts like a picture of the provider, but the ".." leads to a file beside the avatars
        // folder, which must be kept.
        QTest::newRow("provider uri climbing out") << u"image://avatar/../d.png"_s << u"%1/../d.png"_s << false;
    }
    void pictureReplaced() {
        QFETCH(QString, current);
        QFETCH(QString, file);
        QFETCH(bool, deleted);
        QTemporaryDir outside;
        // The rows add their own slash after %1, so one at the end of the folder's path is cut
        // off.
        QString avatars = Paths::getAvatarsDirPath();
        if (avatars.endsWith(u'/'))
            avatars.chop(1);
        // Uses replace() because arg() fills the lowest marker it finds: for "%2/c.png", which has
        // no %1, a first arg(avatars) would put the avatars folder where the outside one belongs.
        const auto fill = [&](const QString &text) { return QString(text).replace(u"%1"_s, avatars).replace(u"%2"_s, outside.path()); };
        // Resolves the ".." so the file is created at its real place: "%1/../d.png" becomes d.png
        // in the parent of the avatars folder.
        const QString path = QDir::cleanPath(fill(file));
        QVERIFY(writeFileBytes(path, "png"));
        // The current picture is written directly to the account; the model then replaces it,
        // which is the step that may delete the old file.
        inSdk([&] {
            auto params = account(0)->getParams()->clone();
            params->setPictureUri(fill(current).toStdString());
            account(0)->setParams(params);
            m_alice->setPictureUri(u"image://avatar/new.png"_s);
        });
        QCOMPARE(QFile::exists(path), !deleted);
        // Clears up the files that were rightly kept; for a row whose file is already deleted the
        // call has no effect.
        QFile::remove(path);
        QCOMPARE(QString::fromStdString(param([](const tavrel::AccountParams &p) { return p.getPictureUri(); })),
                 u"image://avatar/new.png"_s);
        QTRY_VERIFY(m_trace.contains(u"alice picture image://avatar/new.png"_s));
        traced();
    }

    // No dial plan clears the prefix and its country.
    void dialPlan() {
        // Position 0 is a real dial plan and must set a prefix; otherwise the empty prefix
        // expected after -1 would prove nothing.
        inSdk([&] { m_alice->setDialPlan(0); });
        QVERIFY(!param([](const tavrel::AccountParams &p) { return p.getInternationalPrefix(); }).empty());
        inSdk([&] { m_alice->setDialPlan(-1); });
        QCOMPARE(param([](const tavrel::AccountParams &p) { return p.getInternationalPrefix(); }), std::string());
        QCOMPARE(param([](const tavrel::AccountParams &p) { return p.getInternationalPrefixIsoCountryCode(); }), std::string());
        QCOMPARE(traced(), (QStringList{u"alice dialPlan 0"_s, u"alice dialPlan -1"_s}));
    }

    // A state that ends a registration without a removal request is only passed on.
    void clearedWithoutRemoval() {
        // Registration is switched off on the account itself, so it ends in the same state 3 as a
        // removal but without removeAccount() having been called.
        inSdk([&] {
            auto params = account(1)->getParams()->clone();
            params->enableRegister(false);
            account(1)->setParams(params);
        });
        QTRY_VERIFY(m_trace.contains(u"bob state 3"_s));
        // A removal reports removed before its final state, so with "state 3" already traced a
        // removed line would have to be in this batch.
        QVERIFY(!traced(true).contains(u"bob removed"_s));
        inSdk([&] { m_bob->setRegisterEnabled(true); });
        QTRY_COMPARE(inSdk([&] { return int(account(1)->getState()); }), int(Reg::Ok));
        traced();
    }

    // The removal: the credential and the shared figures go, removed() comes before the final
    // state; the account's call history goes with it.
    void removal() {
        inSdk([&] {
            // Gives bob a credential and a message-waiting figure first, so that the checks below
            // see them disappear instead of finding them absent from the start.
            m_core->addAuthInfo(tavrel::AuthInfo::create("bob", "", "secret", "", "", "example.com"));
            tavrel::TestControl::injectMessageWaiting(account(1), tavrel::MessageWaitingIndication::create(true, {}));
        });
        QTRY_VERIFY(m_trace.contains(u"bob mwi 1"_s));
        traced();
        // Taken before the removal: afterwards position 1 no longer exists, and the checks need
        // the account itself.
        auto bobAccount = account(1);
        inSdk([&] { m_bob->removeAccount(); });
        QTRY_VERIFY(m_trace.contains(u"bob state 3"_s));
        const QStringList lines = traced(true).filter(QRegularExpression(u"^bob (removed|state)"_s));
        // Other state lines may come before these while the registration is being withdrawn, so
        // only the last two are fixed, and removed may occur just once.
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{u"bob removed"_s, u"bob state 3"_s}));
        QCOMPARE(lines.count(u"bob removed"_s), 1);
        QVERIFY(inSdk([&] { return !bobAccount->findAuthInfo(); }));
        QVERIFY(inSdk([&] { return !AccountModel::getUserData(bobAccount); }));
        QCOMPARE(inSdk([&] { return int(m_core->getAccountList().size()); }), 1);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestAccountModel>(argc, argv);
}

#include "tst_AccountModel.moc"
