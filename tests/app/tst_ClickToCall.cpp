/*
 * Checks how a click-to-call link is turned into a dial target and which steps run before a call
 * is placed. Table-driven slots compare the parsed target, while the dispatcher tests plug a
 * Recorder in through Dispatcher::Hooks and compare the ordered words it wrote. Questions and
 * checks are stored as continuations, so a test can change the gate's answer before it runs the
 * reply itself. Events are usually cleared in between, which leaves only what the reply caused.
 */
#include "app/ClickToCall.h"
#include "app/ClickToCallPreDial.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using ClickToCall::Dispatcher;

// Makes the two enums known as meta types, the form in which addColumn and QFETCH carry them from
// a _data slot to its test. The macro specialises a Qt template, so it stays at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Dispatcher::Gate)
Q_DECLARE_METATYPE(Dispatcher::Result)

namespace {
// Hooks that write what happens, in order, as "hook:target" words; the answers they give are
// set by the test, and the questions asked wait in a list to be answered later.
struct Recorder {
    QStringList events;
    // Read each time the gate hook runs, not when the hooks are built, so a test can change it
    // between the link and the answer.
    Dispatcher::Gate gateAnswer = Dispatcher::Gate::Allow;
    bool confirmation = true;
    // Confirmations and overrides share this list; only the word in events tells which of the two
    // was asked.
    QList<Dispatcher::Continuation> questions;
    // Kept apart from questions because a check waits for a lookup, not for the user's yes or no.
    QList<Dispatcher::Continuation> checks;

    // The lambdas capture this, so the Recorder must outlive the hooks and stay at its address
    // while a dispatcher or a stored continuation may still use them. A false flag leaves that
    // hook unset, which is how the tests reach the fallbacks for missing hooks.
    Dispatcher::Hooks hooks(bool withGate = true, bool withConfirmation = true, bool withOverride = true,
                            bool withCheck = true) {
        Dispatcher::Hooks h;
        if (withConfirmation)
            h.confirmationRequired = [this] { return confirmation; };
        // Stores the continuation and returns without calling it, so handle() comes back while the
        // question is still open.
        h.requestConfirmation = [this](const QString &target, Dispatcher::Continuation next) {
            events << u"confirm:"_s + target;
            questions << next;
        };
        h.placeCall = [this](const QString &target) { events << u"place:"_s + target; };
        h.showWindow = [this] { events << u"show"_s; };
        if (withGate)
            h.gate = [this](const QString &target) {
                events << u"gate:"_s + target;
                return gateAnswer;
            };
        if (withOverride)
            h.requestOverride = [this](const QString &target, Dispatcher::Continuation next) {
                events << u"override:"_s + target;
                questions << next;
            };
        h.notifyBlocked = [this](const QString &target, Dispatcher::Gate why) {
            // The plus binds tighter than <<, so word and target are joined before one entry is
            // appended. Every reason other than BlockDnc and BlockHours is written as
            // "unverified:".
            events << (why == Dispatcher::Gate::BlockDnc     ? u"blocked:"_s
                       : why == Dispatcher::Gate::BlockHours ? u"hours:"_s
                                                             : u"unverified:"_s) +
                          target;
        };
        if (withCheck)
            h.requestCheck = [this](const QString &target, Dispatcher::Continuation next) {
                events << u"check:"_s + target;
                checks << next;
            };
        h.presentTarget = [this](const QString &target) { events << u"present:"_s + target; };
        return h;
    }
};
} // namespace

// The link test, the strict target rules and the dispatcher's road through gate and user. A
// fault here dials what a web page chose or lets a malformed link through.
class TestClickToCall : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs private slots as tests and takes the rows for one from the slot of the same
    // name with _data added, so the two names must change together.
    void isLinkScheme_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("link");
        QTest::newRow("tel") << u"tel:123"_s << true;
        QTest::newRow("upper case") << u"TEL:+1 (234)"_s << true;
        QTest::newRow("sip") << u"sip:a@b"_s << true;
        QTest::newRow("sips") << u"sips:a@b"_s << true;
        QTest::newRow("callto") << u"callto://+1"_s << true;
        QTest::newRow("own scheme") << u"rururarezov:show"_s << true;
        // The text is not trimmed before the scheme is compared; extractDialTarget refuses the
        // same input.
        QTest::newRow("leading space") << u" tel:123"_s << false;
        QTest::newRow("mailto") << u"mailto:x"_s << false;
        QTest::newRow("colon first") << u":tel:123"_s << false;
        QTest::newRow("no colon") << u"tel"_s << false;
        // The whole word before the colon has to match: starting with "sip" and ending in the own
        // scheme's name is not enough.
        QTest::newRow("other own scheme") << u"sip-rururarezov:1001"_s << false;
        QTest::newRow("command word") << u"show"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void isLinkScheme() {
        QFETCH(QString, text);
        QFETCH(bool, link);
        QCOMPARE(ClickToCall::isLinkScheme(text), link);
    }

    // For a refused link the target column is only a filler, since the test compares it just for
    // accepted ones.
    void extractDialTarget_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("target");
        // The longest accepted number; the 33-digit row adds one more to pin the limit from the
        // other side.
        const QString digits32 = QString(32, u'1');
        QTest::newRow("separators") << u"TEL:+1 (234) 567-89"_s << true << u"+123456789"_s;
        QTest::newRow("dots") << u"tel:+1.234.567"_s << true << u"+1234567"_s;
        // The payload is percent-decoded before the number rules apply, so %2B counts as a leading
        // plus.
        QTest::newRow("percent plus") << u"tel:%2B123456789"_s << true << u"+123456789"_s;
        QTest::newRow("plus inside") << u"tel:1+2"_s << false << QString();
        QTest::newRow("lone plus") << u"tel:+"_s << false << QString();
        QTest::newRow("empty tel") << u"tel:"_s << false << QString();
        QTest::newRow("32 digits") << u"tel:"_s + digits32 << true << digits32;
        QTest::newRow("33 digits") << u"tel:"_s + digits32 + u'1' << false << QString();
        QTest::newRow("query ignored") << u"tel:123?x=y"_s << true << u"123"_s;
        // Decodes to a line feed between two digits and is refused, whereas the next row has it in
        // front, where trimming removes it. A decoded NUL is refused even at the end.
        QTest::newRow("control inside") << u"tel:1%0A2"_s << false << QString();
        QTest::newRow("control trimmed") << u"tel:%0A123"_s << true << u"123"_s;
        QTest::newRow("nul byte") << u"tel:123%00"_s << false << QString();
        QTest::newRow("delete char") << u"tel:12%7F3"_s << false << QString();
        // The limit counts what follows the colon, before trimming: "123" plus 318 spaces is 321
        // and is refused, while 317 spaces make 320 and pass, although both would trim to the same
        // three digits.
        QTest::newRow("321 characters") << u"tel:123"_s + QString(318, u' ') << false << QString();
        QTest::newRow("320 characters") << u"tel:123"_s + QString(317, u' ') << true << u"123"_s;
        QTest::newRow("service code") << u"tel:*21#"_s << true << u"*21#"_s;
        // These are Arabic-Indic digits. QChar::isDigit() accepts such characters, so the number
        // rule has to test for 0 to 9 itself.
        QTest::newRow("other digits") << u"tel:\u0661\u0662\u0663"_s << false << QString();
        QTest::newRow("letters") << u"tel:CALLME"_s << false << QString();
        QTest::newRow("ampersand") << u"tel:123&bye"_s << false << QString();
        // Parameters from the semicolon on are dropped, not refused; a port, as in the next row,
        // makes the whole address invalid.
        QTest::newRow("sip params") << u"sip:agent.7@pbx-1;transport=tls"_s << true << u"agent.7@pbx-1"_s;
        QTest::newRow("sip port") << u"sips:agent@pbx:5061"_s << false << QString();
        QTest::newRow("sip empty user") << u"sip:@pbx"_s << false << QString();
        QTest::newRow("sip two at") << u"sip:a@b@c"_s << false << QString();
        QTest::newRow("sip markup") << u"sip:%3Cb%3E@pbx"_s << false << QString();
        // The line break appears only after decoding, so the address rules must run on the decoded
        // text; otherwise a link could carry a line of its own into the target.
        QTest::newRow("sip header injection") << u"sip:a@pbx%0D%0AX-Evil:1"_s << false << QString();
        QTest::newRow("sip percent user") << u"sip:%61gent@pbx"_s << true << u"agent@pbx"_s;
        QTest::newRow("sip case kept") << u"SIP:Agent@PBX"_s << true << u"Agent@PBX"_s;
        QTest::newRow("sip user 65") << u"sip:"_s + QString(65, u'a') + u"@pbx"_s << false << QString();
        QTest::newRow("sip query with params") << u"sip:a@pbx;transport=tls?x=1"_s << true << u"a@pbx"_s;
        // The query is cut off before decoding. Here %3F becomes a question mark only afterwards,
        // stays part of the host and gets the link refused; decoding first would cut there and
        // accept a@pbx.
        QTest::newRow("encoded query") << u"callto:a@pbx%3Frururarezov-action%3Dbye"_s << false << QString();
        QTest::newRow("callto slashes") << u"callto://+123456789"_s << true << u"+123456789"_s;
        QTest::newRow("callto name") << u"callto:agent"_s << false << QString();
        QTest::newRow("own number") << u"rururarezov:+123456789"_s << true << u"+123456789"_s;
        // The key "number" wins over "to" even when it comes later in the query.
        QTest::newRow("own number first") << u"rururarezov:call?to=555-0109&number=%2B1555"_s << true << u"+1555"_s;
        // The preferred key settles the result: "abc" is no number, and the usable "to" value is
        // not tried in its place.
        QTest::newRow("first key decides") << u"rururarezov:call?number=abc&to=123"_s << false << QString();
        // The decoded value is sip:agent@pbx, a link within the link, whose scheme is removed
        // before the address is checked.
        QTest::newRow("own sip-address") << u"rururarezov:call?sip-address=sip%3Aagent%40pbx"_s << true
                                         << u"agent@pbx"_s;
        // A bare plus stays a plus; reading the query as form data would turn it into a space and
        // lose the international prefix.
        QTest::newRow("own plus kept") << u"rururarezov:call?number=+123"_s << true << u"+123"_s;
        QTest::newRow("own slashes upper") << u"rururarezov://CALL?to=123"_s << true << u"123"_s;
        QTest::newRow("own empty path") << u"rururarezov:?to=123"_s << true << u"123"_s;
        // Keys are compared with their case, unlike the path, where CALL is accepted two rows
        // above.
        QTest::newRow("own keys exact") << u"rururarezov:call?NUMBER=123"_s << false << QString();
        QTest::newRow("own call no key") << u"rururarezov:call"_s << false << QString();
        // isLinkScheme() says yes to this text, so passing the link test does not yet mean there
        // is something to dial.
        QTest::newRow("own command") << u"rururarezov:show"_s << false << QString();
        QTest::newRow("own bye") << u"rururarezov:bye"_s << false << QString();
        QTest::newRow("own action header") << u"rururarezov:call?to=123&rururarezov-action=bye"_s << true << u"123"_s;
        // One decoding gives "%2B1", which is refused for its percent sign. A second one would
        // give "+1" and accept the link.
        QTest::newRow("own value decoded once") << u"rururarezov:call?to=%25%32%42%31"_s << false << QString();
        QTest::newRow("own sip-address port") << u"rururarezov:call?to=sip%3Aa%40pbx%3A5061"_s << false << QString();
        QTest::newRow("own long value") << u"rururarezov:call?number="_s + QString(400, u'1') << false << QString();
        QTest::newRow("leading space") << u" tel:123"_s << false << QString();
        QTest::newRow("mailto") << u"mailto:x"_s << false << QString();
    }
    void extractDialTarget() {
        QFETCH(QString, link);
        QFETCH(bool, accepted);
        QFETCH(QString, target);
        const std::optional<QString> result = ClickToCall::extractDialTarget(link);
        // QCOMPARE leaves the function on a mismatch, so the optional is dereferenced below only
        // when it holds a value.
        QCOMPARE(result.has_value(), accepted);
        if (accepted)
            QCOMPARE(*result, target);
    }

    // Only digits with at most one leading plus are passed on. Service codes and SIP addresses are
    // valid dial targets but are not presented.
    void presenter_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("presented");
        QTest::newRow("international") << u"+123456789"_s << true;
        QTest::newRow("national") << u"0301234"_s << true;
        QTest::newRow("service code") << u"*21#"_s << false;
        QTest::newRow("sip address") << u"agent@pbx"_s << false;
        QTest::newRow("lone plus") << u"+"_s << false;
        QTest::newRow("two plus") << u"++1"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void presenter() {
        QFETCH(QString, target);
        QFETCH(bool, presented);
        QStringList shown;
        ClickToCallPreDial::presenter([&](const QString &t) { shown << t; })(target);
        // Comparing the whole list checks the number of calls too: exactly one for a presented
        // target, none otherwise.
        QCOMPARE(shown, presented ? QStringList{target} : QStringList{});
        // Without an inner function nothing happens, whatever the target.
        ClickToCallPreDial::presenter({})(target);
    }

    // What one link does before anybody answers.
    void dispatch_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Dispatcher::Gate>("gate");
        QTest::addColumn<bool>("confirmation");
        QTest::addColumn<Dispatcher::Result>("result");
        QTest::addColumn<QStringList>("events");
        using G = Dispatcher::Gate;
        using R = Dispatcher::Result;
        const QString n = u"+123"_s;
        // Text that is no link and a malformed link both leave events empty, so the window is not
        // even raised for them. The second row runs with an allowing gate and confirmation off,
        // leaving the parser as the only thing that can stop it.
        QTest::newRow("not a link") << u"show"_s << G::Allow << true << R::NotLink << QStringList{};
        QTest::newRow("malformed") << u"tel:abc"_s << G::Allow << false << R::Malformed << QStringList{};
        // Window and target come before the gate, so a number that is then blocked has already
        // been presented. Comparing the full list makes this order part of the test.
        QTest::newRow("allow, no confirmation")
            << u"tel:+123"_s << G::Allow << false << R::Dialed
            << QStringList{u"show"_s, u"present:"_s + n, u"gate:"_s + n, u"place:"_s + n};
        QTest::newRow("allow, confirmation")
            << u"tel:+123"_s << G::Allow << true << R::AwaitingUser
            << QStringList{u"show"_s, u"present:"_s + n, u"gate:"_s + n, u"confirm:"_s + n};
        // Confirmation is off here, yet the user is still asked: the setting waives the ordinary
        // question, not the override.
        QTest::newRow("override ignores setting")
            << u"tel:+123"_s << G::Override << false << R::AwaitingUser
            << QStringList{u"show"_s, u"present:"_s + n, u"gate:"_s + n, u"override:"_s + n};
        QTest::newRow("do-not-call")
            << u"tel:+123"_s << G::BlockDnc << false << R::Blocked
            << QStringList{u"show"_s, u"present:"_s + n, u"gate:"_s + n, u"blocked:"_s + n};
        QTest::newRow("calling hours")
            << u"tel:+123"_s << G::BlockHours << false << R::Blocked
            << QStringList{u"show"_s, u"present:"_s + n, u"gate:"_s + n, u"hours:"_s + n};
        QTest::newRow("unverified")
            << u"tel:+123"_s << G::BlockUnverified << false << R::Blocked
            << QStringList{u"show"_s, u"present:"_s + n, u"gate:"_s + n, u"unverified:"_s + n};
        // With confirmation off, nothing but the check stands between the gate and the call, so
        // the result must be AwaitingCheck and no "place:" word may appear.
        QTest::newRow("to check, confirmation off")
            << u"tel:+123"_s << G::Check << false << R::AwaitingCheck
            << QStringList{u"show"_s, u"present:"_s + n, u"gate:"_s + n, u"check:"_s + n};
    }
    void dispatch() {
        QFETCH(QString, link);
        QFETCH(Dispatcher::Gate, gate);
        QFETCH(bool, confirmation);
        QFETCH(Dispatcher::Result, result);
        QFETCH(QStringList, events);
        Recorder recorder;
        recorder.gateAnswer = gate;
        recorder.confirmation = confirmation;
        const Dispatcher dispatcher(recorder.hooks());
        QCOMPARE(dispatcher.handle(link), result);
        QCOMPARE(recorder.events, events);
    }

    // Missing hooks: no gate allows, no confirmation hook asks, no override hook asks through
    // the confirmation.
    void dispatchWithoutOptionalHooks() {
        Recorder recorder;
        recorder.confirmation = false;
        // The missing gate counts as Allow and leaves no "gate:" word in the events.
        QCOMPARE(Dispatcher(recorder.hooks(false, true)).handle(u"tel:1"_s), Dispatcher::Result::Dialed);
        QCOMPARE(recorder.events, (QStringList{u"show"_s, u"present:1"_s, u"place:1"_s}));

        recorder.events.clear();
        // The recorder still says confirmation = false, but without the hook nobody reads it, and
        // the dispatcher falls back to asking.
        QCOMPARE(Dispatcher(recorder.hooks(true, false)).handle(u"tel:1"_s), Dispatcher::Result::AwaitingUser);
        QCOMPARE(recorder.events.last(), u"confirm:1"_s);

        recorder.events.clear();
        recorder.gateAnswer = Dispatcher::Gate::Override;
        QCOMPARE(Dispatcher(recorder.hooks(true, true, false)).handle(u"tel:1"_s), Dispatcher::Result::AwaitingUser);
        QCOMPARE(recorder.events.last(), u"confirm:1"_s);
    }

    // The answer to a question: a no does nothing; a yes asks the gate again before dialling,
    // so a number blocked meanwhile is not called and one that now needs an override is asked
    // about once more.
    void answer_data() {
        QTest::addColumn<Dispatcher::Gate>("gateFirst");
        QTest::addColumn<Dispatcher::Gate>("gateAtAnswer");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("events");
        using G = Dispatcher::Gate;
        // Empty events show that a no ends the matter before the gate is asked again.
        QTest::newRow("confirm, no") << G::Allow << G::Allow << false << QStringList{};
        QTest::newRow("confirm, yes") << G::Allow << G::Allow << true << QStringList{u"gate:1"_s, u"place:1"_s};
        QTest::newRow("confirm, yes, blocked meanwhile")
            << G::Allow << G::BlockDnc << true << QStringList{u"gate:1"_s, u"blocked:1"_s};
        QTest::newRow("confirm, yes, aged out meanwhile")
            << G::Allow << G::Check << true << QStringList{u"gate:1"_s, u"check:1"_s};
        // A yes to the plain confirmation does not count as an override, so a second question of
        // the other kind follows.
        QTest::newRow("confirm, yes, override meanwhile")
            << G::Allow << G::Override << true << QStringList{u"gate:1"_s, u"override:1"_s};
        QTest::newRow("override, no") << G::Override << G::Override << false << QStringList{};
        // The gate still answers Override, but this yes was given to that very question, so the
        // call is placed instead of asking in a loop.
        QTest::newRow("override, yes") << G::Override << G::Override << true << QStringList{u"gate:1"_s, u"place:1"_s};
        QTest::newRow("override, yes, blocked meanwhile")
            << G::Override << G::BlockHours << true << QStringList{u"gate:1"_s, u"hours:1"_s};
    }
    void answer() {
        QFETCH(Dispatcher::Gate, gateFirst);
        QFETCH(Dispatcher::Gate, gateAtAnswer);
        QFETCH(bool, yes);
        QFETCH(QStringList, events);
        Recorder recorder;
        recorder.gateAnswer = gateFirst;
        // The Dispatcher is a temporary and is gone once this comparison ends, while its
        // continuation runs further down. The continuation must therefore carry its own hooks and
        // target and must not refer back to the dispatcher.
        QCOMPARE(Dispatcher(recorder.hooks()).handle(u"tel:1"_s), Dispatcher::Result::AwaitingUser);
        QCOMPARE(recorder.questions.size(), 1);
        // Drops the words written by handle(), so the rows also prove that an answer neither shows
        // the window nor presents the target again.
        recorder.events.clear();
        recorder.gateAnswer = gateAtAnswer;
        // Taken out of the list before it is called, because the call may append a new question to
        // the same list, as it does when the gate now answers Override.
        recorder.questions.takeFirst()(yes);
        QCOMPARE(recorder.events, events);
    }

    // A number to check waits for the check, then goes the road the gate now gives it; one
    // still unknown after the check is refused as unverified, never checked again. Without a
    // check hook it is refused at once.
    void afterCheck_data() {
        QTest::addColumn<Dispatcher::Gate>("gateAfter");
        QTest::addColumn<bool>("confirmation");
        QTest::addColumn<QStringList>("events");
        using G = Dispatcher::Gate;
        QTest::newRow("allowed, no confirmation") << G::Allow << false << QStringList{u"gate:1"_s, u"place:1"_s};
        QTest::newRow("allowed, confirmation") << G::Allow << true << QStringList{u"gate:1"_s, u"confirm:1"_s};
        QTest::newRow("outside hours") << G::Override << false << QStringList{u"gate:1"_s, u"override:1"_s};
        QTest::newRow("do-not-call") << G::BlockDnc << false << QStringList{u"gate:1"_s, u"blocked:1"_s};
        // The same gate answer means two things: Check leads to a check the first time and to a
        // refusal once the check has run. Otherwise an unknown number could go round for ever.
        QTest::newRow("still unknown") << G::Check << false << QStringList{u"gate:1"_s, u"unverified:1"_s};
    }
    void afterCheck() {
        QFETCH(Dispatcher::Gate, gateAfter);
        QFETCH(bool, confirmation);
        QFETCH(QStringList, events);
        Recorder recorder;
        recorder.gateAnswer = Dispatcher::Gate::Check;
        recorder.confirmation = confirmation;
        QCOMPARE(Dispatcher(recorder.hooks()).handle(u"tel:1"_s), Dispatcher::Result::AwaitingCheck);
        QCOMPARE(recorder.checks.size(), 1);
        recorder.events.clear();
        recorder.gateAnswer = gateAfter;
        // Only reports the check as finished. The verdict comes from asking the gate again, which
        // is why gateAnswer is changed first.
        recorder.checks.takeFirst()(true);
        QCOMPARE(recorder.events, events);
        // The one pending check was taken out above, so an entry here would mean that another had
        // been requested.
        QVERIFY(recorder.checks.isEmpty());

        // A fresh recorder with confirmation left on: the refusal has to come before any question,
        // so the result is Blocked and not AwaitingUser.
        Recorder unchecked;
        unchecked.gateAnswer = Dispatcher::Gate::Check;
        QCOMPARE(Dispatcher(unchecked.hooks(true, true, true, false)).handle(u"tel:1"_s), Dispatcher::Result::Blocked);
        QCOMPARE(unchecked.events.last(), u"unverified:1"_s);
    }

    // A confirmed yes that then needs an override places the call after the override's yes,
    // without asking a third time.
    void confirmThenOverride() {
        Recorder recorder;
        const Dispatcher dispatcher(recorder.hooks());
        dispatcher.handle(u"tel:1"_s);
        // Changed while the confirmation is open: the link was allowed when clicked, and the gate
        // asked at the first yes now wants an override.
        recorder.gateAnswer = Dispatcher::Gate::Override;
        recorder.questions.takeFirst()(true);
        // The confirmation was removed by takeFirst(), so the single entry left is the override
        // question.
        QCOMPARE(recorder.questions.size(), 1);
        recorder.events.clear();
        recorder.questions.takeFirst()(true);
        // The gate is asked a third time and still says Override, yet the call goes out, since the
        // override has just been given.
        QCOMPARE(recorder.events, (QStringList{u"gate:1"_s, u"place:1"_s}));
    }

    // Each question carries its own target: answering the later one dials the later link.
    void answersKeepTheirTargets() {
        Recorder recorder;
        const Dispatcher dispatcher(recorder.hooks());
        dispatcher.handle(u"tel:111"_s);
        dispatcher.handle(u"sip:bob@pbx"_s);
        QCOMPARE(recorder.questions.size(), 2);
        recorder.events.clear();
        // Answers the second question while the first stays open. A dispatcher that kept just one
        // pending target could pass this line, so the count of two above and the check for 111
        // below belong to the test.
        recorder.questions.at(1)(true);
        QCOMPARE(recorder.events.last(), u"place:bob@pbx"_s);
        QVERIFY(!recorder.events.contains(u"place:111"_s));
    }

    // A target from another link form is checked as strictly, but not decoded again.
    void dial_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<Dispatcher::Result>("result");
        QTest::addColumn<QString>("placed");
        QTest::newRow("sip uri") << u"sip:bob@example.org"_s << Dispatcher::Result::Dialed << u"bob@example.org"_s;
        QTest::newRow("params") << u"sip:bob@example.org;user=phone"_s << Dispatcher::Result::Dialed
                                << u"bob@example.org"_s;
        QTest::newRow("port") << u"sip:bob@example.org:5060"_s << Dispatcher::Result::Malformed << QString();
        // The same characters pass behind "tel:" in extractDialTarget, where they are decoded
        // once. Here the candidate counts as decoded already, so the percent sign is refused.
        QTest::newRow("percent") << u"%2B123"_s << Dispatcher::Result::Malformed << QString();
        // No scheme is needed here, and separators are removed as in a tel link.
        QTest::newRow("number") << u"+1 555"_s << Dispatcher::Result::Dialed << u"+1555"_s;
        QTest::newRow("empty") << QString() << Dispatcher::Result::Malformed << QString();
    }
    void dial() {
        QFETCH(QString, candidate);
        QFETCH(Dispatcher::Result, result);
        QFETCH(QString, placed);
        Recorder recorder;
        // With confirmation off and the gate allowing, an accepted candidate reaches placeCall
        // within dial() itself, so its last event names the target.
        recorder.confirmation = false;
        QCOMPARE(Dispatcher(recorder.hooks()).dial(candidate), result);
        // An empty placed column marks a refused candidate, which must leave no trace at all, not
        // even a raised window.
        if (placed.isEmpty())
            QVERIFY(recorder.events.isEmpty());
        else
            QCOMPARE(recorder.events.last(), u"place:"_s + placed);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. Because the Q_OBJECT class is
// defined in a .cpp file, its moc code has to be included below it.
QTEST_GUILESS_MAIN(TestClickToCall)
#include "tst_ClickToCall.moc"
