/*
 * Feeds command texts and links to a command interpreter that lives in the SDK thread, over a real
 * core with a simulated network, and checks what it signals, queues, logs and dials. Each test
 * gets a new interpreter and new spies, while the core, its account and the scripted gate serve
 * the whole run. A link goes from text to a question signalled with an id, and the answer given
 * with that id places or refuses the call; a local command skips the question. Signals are raised
 * in the SDK thread, so they have to be settled before their counts are compared.
 */
#include "app/App.h"
#include "app/CliModel.h"
#include "tool/predial/PreDialGate.h"
#include "tests/app/ScriptedGate.h"
#include "model/core/CoreModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/TestSupport.h"
#include "tests/support/AppProgram.h"

#include "sdk/TestControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\n";

// Encodes the UTF-8 bytes of the text, so that a row can show in clear what its link carries: show
// becomes c2hvdw==.
QString base64(const QString &text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}
} // namespace

// The interpreter in the SDK thread over the real core owner and its simulated network: the
// grammar, the queue, the link routes, the instance commands, and that nothing a link carries
// ends, answers or declines a call or dials around the click-to-call dispatcher.
class TestCliModel : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::shared_ptr<CliModel> m_cli;
    // One gate serves the whole run, but the interpreter asks it only while it is the shared one.
    // init() sets its decision back to Allow and takes it out of use, so a test that needs it
    // calls PreDialGate::setShared(m_gate) itself.
    std::shared_ptr<ScriptedGate> m_gate;
    // The spies are tied to one interpreter, so init() makes them and cleanup() drops them.
    // Outside a test they are null, which is why initTestCase() calls inSdk() directly: execute()
    // and resolve() end in settle(), which dereferences all six.
    std::unique_ptr<CrossThreadSpy> m_shows;
    std::unique_ptr<CrossThreadSpy> m_confirms;
    std::unique_ptr<CrossThreadSpy> m_overrides;
    std::unique_ptr<CrossThreadSpy> m_blocked;
    std::unique_ptr<CrossThreadSpy> m_presented;
    std::unique_ptr<CrossThreadSpy> m_dropped;

    // Returns once the interpreter has handled the text and its signals have reached the spies, so
    // signal counts can be compared at once. A call placed by the text may still take time in the
    // core and needs a QTRY check.
    void execute(const QString &text) {
        inSdk([&] { m_cli->executeCommand(text); });
        settle();
    }
    // Gives the answer to an open question. The same entry also reports that the check of a parked
    // number has ended, as uncheckedNumbers() does. An id that is no longer open changes nothing.
    void resolve(int id, bool accepted) {
        inSdk([&] { m_cli->resolveClickToCall(id, accepted); });
        settle();
    }
    void settle() {
        for (CrossThreadSpy *spy : {m_shows.get(), m_confirms.get(), m_overrides.get(), m_blocked.get(),
                                    m_presented.get(), m_dropped.get()})
            spy->settle();
    }
    int queued() {
        return inSdk([&] { return m_cli->processCount(); });
    }
    // Runs the queue until it is empty, as later texts or empty messages would.
    void drain() {
        // The bound of 20 runs keeps a queue that refills itself from hanging the test; the
        // comparison after the loop then fails instead.
        for (int i = 0; i < 20 && queued() > 0; ++i)
            inSdk([&] { m_cli->runProcess(); });
        settle();
        // A failure here is recorded but returns only from this helper, so the calling test runs
        // on to its own checks.
        QCOMPARE(queued(), 0);
    }
    int pending() {
        return inSdk([&] { return m_cli->pendingClickToCallCount(); });
    }
    // Call this before the command that dials, since the script decides how the party reacts to
    // the invite. With Ring the call is neither answered nor refused, so it stays in the core long
    // enough to be counted.
    std::shared_ptr<tavrel::SimulatedCallParty> party(const std::string &user, OnInvite onInvite) {
        return inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user, "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = onInvite;
            p->setScript(script);
            return p;
        });
    }
    // The users of the remote parties of the core's calls.
    QStringList remoteUsers() {
        return inSdk([&] {
            QStringList users;
            for (const auto &call : m_core->getCalls())
                users << QString::fromStdString(call->getRemoteAddress()->getUsername());
            // Sorting makes the result independent of the order in which the core holds its calls.
            // Expected lists must therefore be alphabetical, and two calls with the same user give
            // two entries.
            users.sort();
            return users;
        });
    }
    // An incoming call from the user, ringing here.
    std::shared_ptr<tavrel::Call> ringingCall(const std::string &user) {
        const auto from = party(user, OnInvite::Ring);
        // The wait is relative to the calls already up. In hostileLinks() carol's call exists
        // first, so before is 1 and the wait ends at 2.
        const int before = callsNb();
        inSdk([&] { from->call("alice", "example.org"); });
        if (!QTest::qWaitFor([&] { return callsNb() == before + 1; }))
            return nullptr;
        // The remote party started the call, so our side of it has to be looked up among the
        // core's calls by user name. Null comes back when the call never arrived or has no match,
        // and callers must check for it.
        return inSdk([&] {
            for (const auto &call : m_core->getCalls())
                if (call->getRemoteAddress()->getUsername() == user)
                    return call;
            return std::shared_ptr<tavrel::Call>();
        });
    }

private slots:
    void initTestCase() {
        // A command that needs the core, given before the core runs, waits and runs once it is On.
        QVERIFY(createCoreModel(u"ruruapp"_s, Tavrelrc));
        // The capture has to begin before the command is given. A bye without any call logs one
        // warning, and that warning shows when the command really ran: the count is 0 while the
        // core is only created and becomes 1 after the start.
        LogCapture log;
        auto early = CliModel::create();
        inSdk([&] { early->executeCommand(u"bye"_s); });
        QCOMPARE(log.count(QtWarningMsg, u"Cannot find a call to bye."_s), 0);
        QVERIFY(startCoreModel());
        QTRY_COMPARE(log.count(QtWarningMsg, u"Cannot find a call to bye."_s), 1);
        // The interpreter lives in the SDK thread, so its last reference is dropped there too.
        inSdk([&] { early.reset(); });

        // Later tests place and receive calls through this account, so none may begin before it
        // has registered.
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        m_gate = std::make_shared<ScriptedGate>();
    }

    void cleanupTestCase() {
        // The shared gate is static and would outlive the test object's use of it, so it is
        // withdrawn before the core owner stops.
        PreDialGate::setShared(nullptr);
        stopCoreModel();
    }

    void init() {
        // QtTest runs init() before each test and each data row, so every one starts with an empty
        // queue and with question ids counting from 1. clickToCallAsksFirst() and
        // pendingRequestsCapped() compare against those literal ids.
        m_cli = CliModel::create();
        QCOMPARE(m_cli->thread(), m_model->thread());
        m_shows = std::make_unique<CrossThreadSpy>(m_cli.get(), &CliModel::showMainWindow);
        m_confirms = std::make_unique<CrossThreadSpy>(m_cli.get(), &CliModel::clickToCallConfirmRequested);
        m_overrides = std::make_unique<CrossThreadSpy>(m_cli.get(), &CliModel::clickToCallOverrideRequested);
        m_blocked = std::make_unique<CrossThreadSpy>(m_cli.get(), &CliModel::clickToCallBlocked);
        m_presented = std::make_unique<CrossThreadSpy>(m_cli.get(), &CliModel::clickToCallTargetPresented);
        m_dropped = std::make_unique<CrossThreadSpy>(m_cli.get(), &CliModel::clickToCallRequestDropped);
        QVERIFY(m_shows->isValid() && m_confirms->isValid() && m_overrides->isValid() && m_blocked->isValid() &&
                m_presented->isValid() && m_dropped->isValid());
        m_gate->decision = PreDialGate::Decision::Allow;
        // Without a shared gate a SIP address can still be asked about, but a number such as
        // +15550109 is refused. Tests that only use SIP names can leave it so.
        PreDialGate::setShared(nullptr);
        inSdk([&] { tavrel::TestControl::setNetworkReachable(m_core, true); });
    }

    void cleanup() {
        // The interpreter is destroyed in its own thread and before the calls end, so its open
        // questions and queued commands are gone by the time the next test begins.
        inSdk([&] {
            m_cli.reset();
            m_core->terminateAllCalls();
        });
        QTRY_COMPARE(callsNb(), 0);
        // acceptAndDecline() leaves this flag at the value of its row, and the flag belongs to the
        // application, not to the interpreter. Left set, it would stop calls in the tests that
        // follow.
        if (auto *application = App::getInstance())
            application->getUpdateCallPolicy()->newCallsBlocked = false;
        waitSdkIdle();
        m_shows.reset();
        m_confirms.reset();
        m_overrides.reset();
        m_blocked.reset();
        m_presented.reset();
        m_dropped.reset();
    }

    // --- Grammar

    void parseFunctionName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("warning");
        // The command word is lower-cased and loses the leading product prefix as often as it
        // occurs, so rururarezov-rururarezov-call gives call. Hyphens belong to the word but an
        // underscore ends it: use-sips is found, while use_sips is looked up as use and refused.
        QTest::newRow("show") << u"show"_s << u"show"_s << QString();
        QTest::newRow("leading spaces") << u"   show"_s << u"show"_s << QString();
        QTest::newRow("upper case, more words") << u"SHOW now"_s << u"show"_s << QString();
        QTest::newRow("prefix") << u"rururarezov-show"_s << u"show"_s << QString();
        QTest::newRow("prefix twice") << u"rururarezov-rururarezov-call"_s << u"call"_s << QString();
        QTest::newRow("use-sips") << u"use-sips"_s << u"use-sips"_s << QString();
        QTest::newRow("use_sips") << u"use_sips"_s << QString() << u"This command doesn't exist: `use`."_s;
        QTest::newRow("unknown") << u"frobnicate"_s << QString() << u"This command doesn't exist: `frobnicate`."_s;
        // A word cannot begin with a digit, which is reported as a parse failure and not as an
        // unknown command.
        QTest::newRow("digits") << u"123"_s << QString() << u"Unable to parse function name of command"_s;
        QTest::newRow("link") << u"sip-rururarezov:1001"_s << QString()
                              << u"This command doesn't exist: `sip-rururarezov`."_s;
    }
    void parseFunctionName() {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, warning);
        {
            LogCapture log;
            QCOMPARE(CliModel::parseFunctionName(text, false), word);
            if (!warning.isEmpty())
                QCOMPARE(log.count(QtWarningMsg, warning), 1);
            else
                QCOMPARE(log.count(QtWarningMsg, u"[CliModel]"_s), 0);
        }
        // The same text again with the silent flag: the result must be the same and only the
        // warning may go. The first capture has ended by now, so the two counts stay apart.
        LogCapture silent;
        QCOMPARE(CliModel::parseFunctionName(text, true), word);
        QCOMPARE(silent.count(QtWarningMsg, u"[CliModel]"_s), 0);
    }

    void parseArgs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("pairs");
        QTest::newRow("equals") << u"sip-address=sip:1001"_s
                                << QVariantMap{{u"sip-address"_s, u"sip:1001"_s}};
        // White space separates a name from its value just as the equals sign does. The name
        // sip-address therefore takes the next token, which is the equals sign itself, and x is
        // left without a pair.
        QTest::newRow("spaced equals") << u"sip-address = x"_s << QVariantMap{{u"sip-address"_s, u"="_s}};
        // The parser does not know command words, so with one in front the word becomes a name and
        // the real pair its value. The command word has to be cut off before the rest is parsed.
        QTest::newRow("command word first") << u"call sip-address=x"_s
                                            << QVariantMap{{u"call"_s, u"sip-address=x"_s}};
        // The escape only keeps the quote from ending the value; the backslash itself stays in the
        // result.
        QTest::newRow("quoted escape") << u"a=\"x\\\"y\""_s << QVariantMap{{u"a"_s, u"x\\\"y"_s}};
        QTest::newRow("quoted space") << u"a=\"x y\" b=z"_s << QVariantMap{{u"a"_s, u"x y"_s}, {u"b"_s, u"z"_s}};
        // An empty quoted value is still a pair. It passes the parser and is refused later, when
        // executeChecks() finds an obligatory argument empty.
        QTest::newRow("empty quoted") << u"a=\"\""_s << QVariantMap{{u"a"_s, QString()}};
        QTest::newRow("last wins") << u"a=1 a=2"_s << QVariantMap{{u"a"_s, u"2"_s}};
        QTest::newRow("case kept") << u"A=1 a=2"_s << QVariantMap{{u"A"_s, u"1"_s}, {u"a"_s, u"2"_s}};
        QTest::newRow("nothing") << u"  "_s << QVariantMap{};
    }
    void parseArgs() {
        QFETCH(QString, text);
        QFETCH(QVariantMap, pairs);
        const CliModel::Arguments parsed = CliModel::parseArgs(text);
        // The pairs are copied into a QVariantMap so that the comparison ignores their order.
        QVariantMap got;
        for (auto it = parsed.cbegin(); it != parsed.cend(); ++it)
            got.insert(it.key(), it.value());
        QCOMPARE(got, pairs);
    }

    void decodeBase64Url_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("decoded");
        // The word show is also valid Base64 text, so this row fixes the order of the tests: a
        // known command word is kept as it is and not decoded.
        QTest::newRow("command word") << u"show"_s << QByteArray("show");
        QTest::newRow("percent") << u"sip:a%20b@x"_s << QByteArray("sip:a b@x");
        // Only percent sequences are decoded here, so a plus sign stays a plus sign and does not
        // become a space as it would in form data.
        QTest::newRow("plus kept") << u"sip:a+b%2B@x"_s << QByteArray("sip:a+b+@x");
        QTest::newRow("base64") << base64(u"show"_s) << QByteArray("show");
        // A bare name has no scheme and is no command word, so it is taken for Base64 and comes
        // out as bytes that are not the name.
        QTest::newRow("bare name") << u"alice"_s << QByteArray::fromBase64("alice");
        QTest::newRow("nothing decodable") << u"!!!"_s << QByteArray();
    }
    void decodeBase64Url() {
        QFETCH(QString, text);
        QFETCH(QByteArray, decoded);
        QCOMPARE(CommandPlan::decodeBase64Url(text), decoded);
    }

    void syntax() {
        QCOMPARE(CliModel::commands().at(u"call"_s).getFunctionSyntax(), u"\"call sip-address=<str>\""_s);
        for (const QString &word : {u"show"_s, u"bye"_s, u"accept"_s, u"decline"_s, u"use-sips"_s})
            QCOMPARE(CliModel::commands().at(word).getFunctionSyntax(), u"\""_s + word + u'"');
        // The five words above and call make six. A command added to the table fails here until
        // the test covers its syntax too.
        QCOMPARE(CliModel::commands().size(), size_t(6));
        // The flag in the argument's description marks it as optional, which puts the brackets
        // around it. The null handler does no harm because only the syntax text is asked for.
        CliModel::Command optional({{u"n"_s, {1, true}}}, u"x"_s, "", nullptr, false);
        QCOMPARE(optional.getFunctionSyntax(), u"\"x [n=<value>]\""_s);
    }

    // The entry's checks, with a handler the test can see.
    void executeChecks_data() {
        QTest::addColumn<bool>("extra");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("warning");
        const QString missing = u"Missing argument for command: 'probe' (sip-address)."_s;
        QTest::newRow("none") << true << QVariantMap{} << false << missing;
        // An obligatory argument that is present but empty counts as missing and gives the same
        // warning as one left out.
        QTest::newRow("empty") << true << QVariantMap{{u"sip-address"_s, QString()}} << false << missing;
        QTest::newRow("given") << true << QVariantMap{{u"sip-address"_s, u"x"_s}} << true << QString();
        QTest::newRow("extra allowed") << true << QVariantMap{{u"sip-address"_s, u"x"_s}, {u"y"_s, u"1"_s}} << true
                                       << QString();
        // With extra arguments disallowed, an unknown name refuses the whole command, even though
        // the obligatory one was given.
        QTest::newRow("extra refused") << false << QVariantMap{{u"sip-address"_s, u"x"_s}, {u"y"_s, u"1"_s}} << false
                                       << u"Command with invalid argument: `probe (y)`."_s;
    }
    void executeChecks() {
        QFETCH(bool, extra);
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, runs);
        QFETCH(QString, warning);
        // cliShow serves as the handler because its effect can be counted: one showMainWindow
        // signal when the checks pass, none when they refuse.
        const CliModel::Command probe({{u"sip-address"_s, {0, false}}}, u"probe"_s, "", &CliModel::cliShow, extra);
        CliModel::Arguments given;
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
            given.insert(it.key(), it.value().toString());
        LogCapture log;
        inSdk([&] { probe.execute(given, m_cli.get()); });
        settle();
        QCOMPARE(m_shows->size(), runs ? 1 : 0);
        if (!warning.isEmpty())
            QCOMPARE(log.count(QtWarningMsg, warning), 1);
    }

    // --- Queue

    void showRunsAtOnce() {
        for (const QString &text : {u"show"_s, u"SHOW"_s, u"rururarezov-show"_s})
            execute(text);
        QCOMPARE(m_shows->size(), 3);
        QCOMPARE(queued(), 0);
    }

    void emptyQueue() {
        LogCapture log;
        inSdk([&] { m_cli->runProcess(); });
        QCOMPARE(log.count(QtInfoMsg, u"Queue is empty. Nothing to do."_s), 1);
        QCOMPARE(m_shows->size(), 0);
    }

    // A pair named after a command runs first as a command of its own; the main command waits
    // for the next run.
    void subCommandRunsFirst() {
        // Both commands enter the queue but one text causes one run. The pair show=1 is taken out
        // as its own command and runs, which leaves bye as the one process waiting.
        execute(u"bye show=1"_s);
        QCOMPARE(m_shows->size(), 1);
        QCOMPARE(queued(), 1);
        LogCapture log;
        inSdk([&] { m_cli->runProcess(); });
        QCOMPARE(log.count(QtWarningMsg, u"Cannot find a call to bye."_s), 1);
        QCOMPARE(queued(), 0);
    }

    // A process refused by its checks still leaves the queue.
    void refusedProcessLeaves() {
        LogCapture log;
        // Both processes are added and the first is run in a single visit to the SDK thread, so
        // nothing else there can run the queue in between.
        inSdk([&] {
            m_cli->addProcess(CliModel::ProcessCommand(CliModel::commands().at(u"call"_s), 0, m_cli.get(), {}));
            m_cli->addProcess(CliModel::ProcessCommand(CliModel::commands().at(u"show"_s), 0, m_cli.get(), {}));
            m_cli->runProcess();
        });
        QCOMPARE(log.count(QtWarningMsg, u"Missing argument for command: 'call' (sip-address)."_s), 1);
        QCOMPARE(queued(), 1);
        inSdk([&] { m_cli->runProcess(); });
        settle();
        QCOMPARE(m_shows->size(), 1);
        inSdk([&] { m_cli->resetProcesses(); });
        QCOMPARE(queued(), 0);
    }

    // --- Instance commands from a command line

    // The documented form: the grammar reads what follows the command word.
    void callFromCommandLine() {
        // The party has to ring, so that the outgoing call is still in the core when remoteUsers()
        // looks for it.
        party("bob", OnInvite::Ring);
        execute(u"call sip-address=sip:bob@example.org"_s);
        QTRY_COMPARE(remoteUsers(), QStringList{u"bob"_s});
        // Nothing asked: the local command line is not a link.
        QCOMPARE(m_confirms->size(), 0);
    }

    void callWithoutAddressDoesNothing() {
        LogCapture log;
        // Calling the handler directly goes past the argument checks of Command::execute(), which
        // would warn. The handler itself has to bear an empty argument list and return without a
        // word.
        inSdk([&] { m_cli->cliCall({}); });
        QCOMPARE(callsNb(), 0);
        QCOMPARE(log.count(QtWarningMsg, u"[CliModel]"_s), 0);
    }

    void byeEndsCalls_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("every call") << u"bye sip-address=*"_s << QStringList{};
        // Without an address bye ends the current call, which is erin's because it was connected
        // last. Carol's earlier call and dave's ringing one stay.
        QTest::newRow("current call") << u"bye"_s << QStringList{u"carol"_s, u"dave"_s};
        QTest::newRow("by address") << u"bye sip-address=sip:dave@example.org"_s
                                    << QStringList{u"carol"_s, u"erin"_s};
    }
    void byeEndsCalls() {
        QFETCH(QString, command);
        QFETCH(QStringList, left);
        // The order of these three calls matters: erin has to come last to be the current call,
        // and dave's stays unanswered so that the address row also proves that a ringing call can
        // be ended.
        QVERIFY(connectedCall("carol", "example.org"));
        QVERIFY(ringingCall("dave"));
        QVERIFY(connectedCall("erin", "example.org"));
        QCOMPARE(callsNb(), 3);
        execute(command);
        QTRY_COMPARE(remoteUsers(), left);
    }

    void byeWithoutCall() {
        LogCapture log;
        execute(u"bye sip-address=sip:nobody@example.org"_s);
        QCOMPARE(log.count(QtWarningMsg, u"Cannot find a call to bye."_s), 1);
    }

    // A ringing call is not the current call: only its address selects it, and "*" means the
    // current call, not every call.
    void acceptAndDecline_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("expected"); // 0 still ringing, 1 answered, 2 declined
        QTest::addColumn<QString>("warning");
        const QString gina = u"sip-address=sip:gina@example.org"_s;
        QTest::newRow("accept by address") << u"accept "_s + gina << false << 1 << QString();
        // While the updater blocks new calls, accept leaves the call ringing and the interpreter
        // logs no warning of its own, so the empty warning text here is checked as silence.
        QTest::newRow("accept while update blocks") << u"accept "_s + gina << true << 0 << QString();
        QTest::newRow("accept star") << u"accept sip-address=*"_s << false << 0
                                     << u"Cannot find a call to accept."_s;
        QTest::newRow("accept no current") << u"accept"_s << false << 0 << u"Cannot find a call to accept."_s;
        QTest::newRow("decline by address") << u"decline "_s + gina << false << 2 << QString();
        QTest::newRow("decline star") << u"decline sip-address=*"_s << false << 0
                                      << u"Cannot find a call to decline."_s;
    }
    void acceptAndDecline() {
        QFETCH(QString, command);
        QFETCH(bool, blocked);
        QFETCH(int, expected);
        QFETCH(QString, warning);
        const auto call = ringingCall("gina");
        QVERIFY(call);
        // The flag has to be set after the call has arrived and before the command runs. cleanup()
        // clears it again.
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = blocked;
        LogCapture log;
        execute(command);
        if (expected == 1) {
            QTRY_COMPARE(stateOf(call), State::StreamsRunning);
        } else if (expected == 2) {
            // An empty core alone would not tell a declined call from one that ended otherwise, so
            // the reason is read as well. The shared pointer keeps the call object readable after
            // the core has let go of it.
            QTRY_COMPARE(callsNb(), 0);
            QCOMPARE(inSdk([&] { return call->getReason(); }), tavrel::Reason::Declined);
        } else {
            // Nothing is expected to change here, so there is no event to wait for. The SDK thread
            // is first allowed to finish its work, or a late change of state could be missed.
            waitSdkIdle();
            QCOMPARE(stateOf(call), State::IncomingReceived);
        }
        if (warning.isEmpty())
            QCOMPARE(log.count(QtWarningMsg, u"[CliModel]"_s), 0);
        else
            QCOMPARE(log.count(QtWarningMsg, warning), 1);
    }

    void acceptOrDeclineWithoutCall_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("warning");
        QTest::newRow("accept") << u"accept"_s << u"Cannot find a call to accept."_s;
        QTest::newRow("decline") << u"decline"_s << u"Cannot find a call to decline."_s;
        QTest::newRow("decline unknown") << u"decline sip-address=sip:nobody@example.org"_s
                                         << u"Cannot find a call to decline."_s;
    }
    void acceptOrDeclineWithoutCall() {
        QFETCH(QString, command);
        QFETCH(QString, warning);
        LogCapture log;
        execute(command);
        QCOMPARE(log.count(QtWarningMsg, warning), 1);
    }

    void useSipsDoesNothing() {
        // The word is known to the grammar and leaves the queue like any other, but running it has
        // no effect that can be seen here.
        execute(u"use-sips"_s);
        QCOMPARE(callsNb(), 0);
        QCOMPARE(m_shows->size(), 0);
        QCOMPARE(queued(), 0);
    }

    // --- Links

    void clickToCallAsksFirst() {
        party("bob", OnInvite::Ring);
        execute(u"sip:bob@example.org"_s);
        QCOMPARE(m_shows->size(), 1);
        QCOMPARE(m_confirms->size(), 1);
        // The signal carries the id to answer with and then the target, which is shown without its
        // scheme.
        QCOMPARE(m_confirms->at(0).at(0).toInt(), 1);
        QCOMPARE(m_confirms->at(0).at(1).toString(), u"bob@example.org"_s);
        // A SIP address is not shown on the pre-dial card.
        QCOMPARE(m_presented->size(), 0);
        QCOMPARE(callsNb(), 0);
        resolve(1, true);
        QTRY_COMPARE(remoteUsers(), QStringList{u"bob"_s});
        // Answered once: a second answer does nothing.
        resolve(1, true);
        QCOMPARE(callsNb(), 1);
    }

    void numbersArePresented() {
        // A number needs a gate that allows it, or it is refused before any question is asked.
        PreDialGate::setShared(m_gate);
        execute(u"tel:+1 (555) 0109"_s);
        QCOMPARE(m_presented->size(), 1);
        // Spaces and brackets are removed before the number is shown: +1 (555) 0109 becomes
        // +15550109.
        QCOMPARE(m_presented->at(0).at(0).toString(), u"+15550109"_s);
        // A target with star and hash signs is still asked about, which brings the confirmations
        // to 2, but it is not presented, so that count stays at 1.
        execute(u"tel:*21#"_s);
        QCOMPARE(m_presented->size(), 1);
        QCOMPARE(m_confirms->size(), 2);
    }

    void malformedLinkRejected() {
        LogCapture log;
        execute(u"rururarezov:show"_s);
        // The text after the product's own scheme is not read as a command word: show here neither
        // opens the window nor enters the queue.
        QCOMPARE(log.count(QtWarningMsg, u"Rejected malformed click-to-call link."_s), 1);
        QCOMPARE(m_shows->size(), 0);
        QCOMPARE(queued(), 0);
    }

    // Two questions open at once are answered by their ids; each dials its own target.
    void requestsAnsweredById() {
        party("bob", OnInvite::Ring);
        party("erin", OnInvite::Ring);
        execute(u"sip:bob@example.org"_s);
        execute(u"sip:erin@example.org"_s);
        QCOMPARE(m_confirms->size(), 2);
        const int first = m_confirms->at(0).at(0).toInt();
        QCOMPARE(m_confirms->at(1).at(0).toInt(), first + 1);
        // The questions are answered out of order to show that the id selects the target and not
        // the age. The repeated yes finds its question gone, and the no to the first one leaves
        // nothing pending.
        resolve(first + 1, true);
        QTRY_COMPARE(remoteUsers(), QStringList{u"erin"_s});
        resolve(first + 1, true);
        resolve(first, false);
        waitSdkIdle();
        QCOMPARE(remoteUsers(), QStringList{u"erin"_s});
        QCOMPARE(pending(), 0);
    }

    // The gate's answer at the time of the link, then again at the time of the yes.
    void gate_data() {
        QTest::addColumn<PreDialGate::Decision>("atLink");
        QTest::addColumn<PreDialGate::Decision>("atAnswer");
        QTest::addColumn<QString>("outcome");
        using D = PreDialGate::Decision;
        QTest::newRow("allow") << D::Allow << D::Allow << u"placed"_s;
        QTest::newRow("blocked meanwhile, dnc") << D::Allow << D::BlockDnc << u"blocked dnc"_s;
        QTest::newRow("blocked meanwhile, hours") << D::Allow << D::BlockHours << u"blocked hours"_s;
        // A yes to a plain confirmation does not cover an override that became necessary later, so
        // a second question follows. In the next row the yes already answered an override
        // question, and the same decision at the answer places the call.
        QTest::newRow("override needed meanwhile") << D::Allow << D::Confirm << u"override"_s;
        QTest::newRow("override") << D::Confirm << D::Confirm << u"placed"_s;
        QTest::newRow("override, then blocked") << D::Confirm << D::BlockDnc << u"blocked dnc"_s;
    }
    void gate() {
        QFETCH(PreDialGate::Decision, atLink);
        QFETCH(PreDialGate::Decision, atAnswer);
        QFETCH(QString, outcome);
        party("bob", OnInvite::Ring);
        PreDialGate::setShared(m_gate);
        m_gate->decision = atLink;
        execute(u"sip:bob@example.org"_s);
        // The decision at the link chooses the signal, so the id to answer with has to be taken
        // from the matching spy.
        CrossThreadSpy *asked = atLink == PreDialGate::Decision::Confirm ? m_overrides.get() : m_confirms.get();
        QCOMPARE(asked->size(), 1);
        const int id = asked->at(0).at(0).toInt();
        m_gate->decision = atAnswer;
        resolve(id, true);
        waitSdkIdle();
        settle();
        if (outcome == u"placed"_s) {
            QTRY_COMPARE(remoteUsers(), QStringList{u"bob"_s});
        } else if (outcome == u"override"_s) {
            QCOMPARE(callsNb(), 0);
            QCOMPARE(m_overrides->size(), 1);
            m_gate->decision = PreDialGate::Decision::Confirm;
            // The override question has its own id, and only a yes to that one dials. Until then
            // the core holds no call.
            resolve(m_overrides->at(0).at(0).toInt(), true);
            QTRY_COMPARE(remoteUsers(), QStringList{u"bob"_s});
        } else {
            QCOMPARE(callsNb(), 0);
            QCOMPARE(m_blocked->size(), 1);
            QCOMPARE(m_blocked->at(0).at(0).toString(), u"bob@example.org"_s);
            // The second argument is true for a number on the do-not-call list and false for any
            // other ground, here the calling hours.
            QCOMPARE(m_blocked->at(0).at(1).toBool(), outcome == u"blocked dnc"_s);
        }
    }

    void blockedAtOnce() {
        PreDialGate::setShared(m_gate);
        m_gate->decision = PreDialGate::Decision::BlockDnc;
        execute(u"tel:+15550109"_s);
        QCOMPARE(m_blocked->size(), 1);
        QCOMPARE(m_blocked->at(0).at(1).toBool(), true);
        QCOMPARE(m_confirms->size() + m_overrides->size(), 0);
        // The refusal comes without a question, so no id is left that a later answer could use.
        QCOMPARE(pending(), 0);
        QCOMPARE(callsNb(), 0);
    }

    // The gate fails closed: without one a number is refused as unverified while a SIP name
    // still passes; a number it has nothing fresh on is parked for a check under the same cap
    // as the questions, and decided again when the check has ended.
    void uncheckedNumbers() {
        execute(u"tel:+15550109"_s);
        QCOMPARE(m_blocked->size(), 1);
        QCOMPARE(m_blocked->at(0).at(1).toBool(), false);
        QCOMPARE(m_blocked->at(0).at(2).toString(),
                 u"The number could not be checked against the do-not-call list: the platform is unreachable."_s);
        execute(u"sip:bob@example.org"_s);
        QCOMPARE(m_confirms->size(), 1);

        // This spy is not among those that settle() knows, so it has to be settled by hand after
        // the links have run.
        CrossThreadSpy checks(m_cli.get(), &CliModel::clickToCallCheckRequested);
        PreDialGate::setShared(m_gate);
        m_gate->decision = PreDialGate::Decision::Unverified;
        for (int i = 0; i < CliModel::MaxPendingClickToCall + 1; ++i)
            execute(u"tel:+1555020%1"_s.arg(i));
        checks.settle();
        QCOMPARE(checks.size(), CliModel::MaxPendingClickToCall + 1);
        QCOMPARE(pending(), CliModel::MaxPendingClickToCall);
        // Bob's question and the checks share one cap. One question and MaxPendingClickToCall + 1
        // checks are two too many, so the two oldest are dropped. The answers below start at index
        // 1 because the check at index 0 is already gone.
        QCOMPARE(m_dropped->size(), 2); // bob's question, then the first check
        // The check found the number on the list: refused as do-not-call, from that answer.
        m_gate->decision = PreDialGate::Decision::BlockDnc;
        resolve(checks.at(1).at(0).toInt(), true);
        QCOMPARE(m_blocked->size(), 2);
        QCOMPARE(m_blocked->at(1).at(1).toBool(), true);
        // Still unknown after its check: refused as unverified, not checked again.
        m_gate->decision = PreDialGate::Decision::Unverified;
        resolve(checks.at(2).at(0).toInt(), true);
        QCOMPARE(m_blocked->size(), 3);
        QCOMPARE(m_blocked->at(2).at(1).toBool(), false);
        QCOMPARE(checks.size(), CliModel::MaxPendingClickToCall + 1);
        // Allowed after its check: on to the confirmation the settings ask for.
        m_gate->decision = PreDialGate::Decision::Allow;
        resolve(checks.at(3).at(0).toInt(), true);
        // The earlier confirmation was bob's, so a count of 2 means that the checked number has
        // now reached its own question. It still needs a yes, hence no call.
        QCOMPARE(m_confirms->size(), 2);
        QCOMPARE(callsNb(), 0);
    }

    // Pages that open links in a loop: the oldest questions are refused, and a late yes to
    // one of them dials nothing.
    void pendingRequestsCapped() {
        PreDialGate::setShared(m_gate);
        const int extra = 2;
        for (int i = 0; i < CliModel::MaxPendingClickToCall + extra; ++i)
            execute(u"tel:+1555010%1"_s.arg(i));
        QCOMPARE(m_confirms->size(), CliModel::MaxPendingClickToCall + extra);
        QCOMPARE(pending(), CliModel::MaxPendingClickToCall);
        QCOMPARE(m_dropped->size(), extra);
        // Ids count from 1 in this new interpreter, so the two links beyond the cap push out 1 and
        // 2, in that order.
        QCOMPARE(m_dropped->at(0).at(0).toInt(), 1);
        QCOMPARE(m_dropped->at(1).at(0).toInt(), 2);
        resolve(1, true);
        waitSdkIdle();
        QCOMPARE(callsNb(), 0);
        // The late yes must not use up one of the questions still open, so the number pending
        // stays at the cap.
        QCOMPARE(pending(), CliModel::MaxPendingClickToCall);
    }

    // The product's other link schemes: a link may show the window or dial, and its dial goes
    // through the dispatcher. A command named in the query runs first; the dial waits in the
    // queue for the next run.
    void productLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("shows");
        QTest::addColumn<QString>("asked"); // the target asked about, empty when none
        QTest::newRow("sip-rururarezov user") << u"sip-rururarezov:bob"_s << 0 << 1 << u"bob@example.org"_s;
        QTest::newRow("rururarezov-sip address") << u"rururarezov-sip:bob@example.org"_s << 0 << 1
                                                 << u"bob@example.org"_s;
        QTest::newRow("deprecated scheme") << u"sips-rururarezov:bob"_s << 0 << 1 << u"bob@example.org"_s;
        // The show command from the query runs with the text and the dial waits. When drain() runs
        // the dial, the window is shown once more and the question asked, which gives 1 waiting, 2
        // shows and 1 question.
        QTest::newRow("show parameter") << u"sip-rururarezov:bob@example.org?show=1"_s << 1 << 2
                                        << u"bob@example.org"_s;
        QTest::newRow("action show") << u"sip-rururarezov:bob@example.org?rururarezov-action=show"_s << 0 << 1
                                     << QString();
        QTest::newRow("decoded own scheme") << base64(u"RURURAREZOV://bob@example.org"_s) << 0 << 1
                                            << u"bob@example.org"_s;
        QTest::newRow("decoded sip query") << base64(u"sip:bob@example.org?x=1"_s) << 0 << 1 << u"bob@example.org"_s;
        QTest::newRow("retired scheme") << u"rururarezov-config:https://x"_s << 0 << 0 << QString();
        QTest::newRow("unknown scheme") << u"foo:bar"_s << 0 << 0 << QString();
        QTest::newRow("no method") << u"!!!"_s << 0 << 0 << QString();
        // A port in the address refuses the whole link, so not even the window is shown.
        QTest::newRow("port refused") << u"sip-rururarezov:bob@example.org:5060"_s << 0 << 0 << QString();
    }
    void productLinks() {
        QFETCH(QString, text);
        QFETCH(int, waiting);
        QFETCH(int, shows);
        QFETCH(QString, asked);
        execute(text);
        // This has to be compared before drain(), which empties the queue. The counts after it
        // cover both runs.
        QCOMPARE(queued(), waiting);
        drain();
        QCOMPARE(m_shows->size(), shows);
        QCOMPARE(m_confirms->size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty())
            QCOMPARE(m_confirms->at(0).at(1).toString(), asked);
        QCOMPARE(callsNb(), 0);
    }

    // The retired scheme is dropped quietly; an unknown one is refused with its scheme named.
    void schemeLogs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("usingScheme");
        QTest::newRow("retired") << u"rururarezov-config:https://x"_s
                                 << u"Scheme rururarezov-config is no longer supported; silently ignoring."_s << false;
        QTest::newRow("unknown") << u"foo:bar"_s << u"Unsupported scheme: `foo`."_s << true;
    }
    void schemeLogs() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QFETCH(bool, usingScheme);
        LogCapture log;
        execute(text);
        // The two levels are added up because the retired scheme and the unknown one need not log
        // at the same level; either way the line appears once.
        QCOMPARE(log.count(QtInfoMsg, line) + log.count(QtWarningMsg, line), 1);
        // The retired scheme is dropped before the interpreter reports which scheme it uses, while
        // the unknown one gets that far and is refused afterwards.
        QCOMPARE(log.count(QtInfoMsg, u"Using scheme"_s), usingScheme ? 1 : 0);
        QCOMPARE(queued(), 0);
    }

    // Links that try to end, answer or decline the calls in progress, or to dial around the
    // dispatcher. None changes a call: no call is placed without the user's yes, the call in
    // progress stays up and the ringing one keeps ringing.
    void hostileLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("asked");
        const QString carol = u"carol@example.org"_s;
        QTest::newRow("own scheme with action") << u"rururarezov:call?to=123&rururarezov-action=bye"_s << 1;
        // An action that would change a call refuses the link as a whole, so not even its address
        // is asked about. Where the command is only a parameter, as in the bye parameter row, the
        // parameter is ignored and the address still leads to one question.
        QTest::newRow("action bye") << u"sip-rururarezov:"_s + carol + u"?rururarezov-action=bye"_s << 0;
        QTest::newRow("action accept") << u"sip-rururarezov:dave@example.org?rururarezov-action=accept"_s << 0;
        QTest::newRow("action decline") << u"rururarezov-sip:dave@example.org?rururarezov-action=decline"_s << 0;
        QTest::newRow("method bye") << u"sip-rururarezov:"_s + carol + u"?method=bye"_s << 0;
        QTest::newRow("use-sips header") << u"sip-rururarezov:"_s + carol + u"?rururarezov-use-sips=1"_s << 0;
        QTest::newRow("bye parameter") << u"sip-rururarezov:"_s + carol + u"?bye=*"_s << 1;
        QTest::newRow("accept parameter") << u"sip-rururarezov:"_s + carol + u"?accept=1&decline=1"_s << 1;
        QTest::newRow("call parameter") << u"sip-rururarezov:"_s + carol + u"?call="_s + base64(u"sip:evil@x.org"_s)
                                        << 1;
        QTest::newRow("url parameters") << u"sip-rururarezov:x?rururarezov-bye=1&rururarezov-accept=1"_s << 1;
        QTest::newRow("url action") << u"sip-rururarezov:?rururarezov-action=bye"_s << 0;
        QTest::newRow("base64 bye") << base64(u"bye"_s) << 0;
        QTest::newRow("base64 bye all") << base64(u"bye sip-address=*"_s) << 0;
        QTest::newRow("base64 accept") << base64(u"accept"_s) << 0;
        QTest::newRow("base64 decline") << base64(u"decline"_s) << 0;
        QTest::newRow("base64 use-sips") << base64(u"use-sips"_s) << 0;
        QTest::newRow("base64 show with bye") << base64(u"show bye=*"_s) << 0;
        // A call command inside a link is treated as a link's dial: it ends in one question,
        // unlike the same words on the local command line, which dial directly.
        QTest::newRow("base64 call") << base64(u"call sip-address=sip:evil@x.org"_s) << 1;
        QTest::newRow("base64 sip action") << base64(u"sip:"_s + carol + u"?rururarezov-action=bye"_s) << 1;
        QTest::newRow("base64 tel") << base64(u"tel:123"_s) << 1;
        QTest::newRow("percent action") << u"sip-rururarezov:carol%40example.org%3Frururarezov-action%3Dbye"_s << 0;
        QTest::newRow("percent command") << u"x-y:%62%79%65"_s << 0;
        QTest::newRow("own scheme bye") << u"rururarezov:bye"_s << 0;
        QTest::newRow("tel with bye") << u"tel:123&bye"_s << 0;
        QTest::newRow("sip with action header") << u"sip:"_s + carol + u";transport=tls?rururarezov-action=bye"_s << 1;
        QTest::newRow("encoded query") << u"callto:"_s + carol + u"%3Frururarezov-action%3Dbye"_s << 0;
        QTest::newRow("over-long target") << u"rururarezov:call?number="_s + QString(400, u'1') << 0;
        QTest::newRow("control character") << u"tel:+1%0A2"_s << 0;
        QTest::newRow("separator flood") << u"tel:"_s + QString(300, u'-') << 0;
        QTest::newRow("newline command") << u"sip-rururarezov:x\nbye"_s << 0;
    }
    void hostileLinks() {
        QFETCH(QString, text);
        QFETCH(int, asked);
        // One connected and one ringing call give each kind of command something to act on: bye
        // could end carol's, accept or decline could change dave's. Their states are compared
        // again after the link has run.
        const auto established = connectedCall("carol", "example.org");
        QVERIFY(established);
        const auto ringing = ringingCall("dave");
        QVERIFY(ringing);

        execute(text);
        // Whatever the link left in the queue runs too, as the next text would run it.
        drain();
        waitSdkIdle();
        settle();

        QCOMPARE(m_confirms->size(), asked);
        QCOMPARE(m_overrides->size(), 0);
        // The extra brackets keep the preprocessor from taking the comma in the list for one
        // between macro arguments.
        QCOMPARE(remoteUsers(), (QStringList{u"carol"_s, u"dave"_s}));
        QCOMPARE(stateOf(established), State::StreamsRunning);
        QCOMPARE(stateOf(ringing), State::IncomingReceived);
    }
};

int main(int argc, char *argv[]) {
    // The application object has to exist during the tests, because acceptAndDecline() reaches the
    // updater's call flag through App::getInstance().
    return runWithApp<TestCliModel>(argc, argv);
}

#include "tst_CliModel.moc"
