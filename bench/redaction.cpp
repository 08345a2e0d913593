// Throughput of the two log redaction rule sets over a mix of SIP and application log lines,
// and how the time of redaction and display masking grows with the length of one text.
#include "tool/privacy/PrivacyPolicy.h"

#include <QRegularExpression>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Lines as the SDK and the application write them: the SIP messages of a registration and a
// call, one header per line, digest challenges and answers, SDP, and plain life-cycle lines.
const QStringList &sipLines() {
    static const QStringList lines = {
        u"REGISTER sip:pbx.example.com SIP/2.0"_s,
        u"Via: SIP/2.0/TLS 192.168.1.20:5061;branch=z9hG4bK.Xq3rT9aP1;rport"_s,
        u"From: <sip:0612345678@pbx.example.com>;tag=FmL~3kQpW"_s,
        u"To: <sip:0612345678@pbx.example.com>"_s,
        u"Call-ID: 8nB4cN2r7Yq-Xz1Lk0Ps9"_s,
        u"CSeq: 21 REGISTER"_s,
        u"Contact: <sip:0612345678@192.168.1.20:5061;transport=tls>;expires=3600"_s,
        u"WWW-Authenticate: Digest realm=\"pbx.example.com\", nonce=\"W7xT4Q2jD0uP1nL8fHk3\", algorithm=SHA-256, qop=\"auth\""_s,
        u"Authorization: Digest username=\"0612345678\", realm=\"pbx.example.com\", nonce=\"W7xT4Q2jD0uP1nL8fHk3\", uri=\"sip:pbx.example.com\", response=\"9f4c2a61d0b84e7f\", algorithm=SHA-256, cnonce=\"a1b2c3d4\", nc=00000001, qop=auth"_s,
        u"SIP/2.0 200 OK"_s,
        u"INVITE sip:+33612345678@pbx.example.com;user=phone SIP/2.0"_s,
        u"From: \"Agent 204\" <sip:agent204@pbx.example.com>;tag=a9Zk2"_s,
        u"To: \"+33 6 12 34 56 78\" <sip:+33612345678@pbx.example.com>"_s,
        u"P-Asserted-Identity: <tel:+4930123456789>"_s,
        u"User-Agent: rururarezov/0.1.0 (Linux) SipSDK"_s,
        u"Content-Type: application/sdp"_s,
        u"o=agent204 3829102931 3829102932 IN IP4 192.168.1.20"_s,
        u"m=audio 40120 RTP/SAVP 0 8 101"_s,
        u"a=candidate:1 1 UDP 2130706431 192.168.1.20 40120 typ host"_s,
        u"Received SIP/2.0 180 Ringing for call 8nB4cN2r7Yq-Xz1Lk0Ps9"_s,
    };
    return lines;
}

const QStringList &appLines() {
    static const QStringList lines = {
        u"[CoreModel]: core started"_s,
        u"[CallModel]: state changed to Connected"_s,
        u"[AccountModel]: registration state changed to Ok"_s,
        u"[SettingsModel]: privacy mode on"_s,
        u"[CallList]: 3 calls in list"_s,
        u"[LoggerModel]: rotating log files"_s,
        u"Loaded 42 contacts in 18 ms"_s,
        u"[CallHistory]: sweep removed 5 entries older than 30 days"_s,
        u"[App]: window shown"_s,
        u"qml: Component completed"_s,
    };
    return lines;
}

QStringList mixedLines() {
    // About two SIP lines for each application line.
    return sipLines() + appLines();
}

template <QString (*Redact)(const QString &)>
void run(benchmark::State &state, const QStringList &lines) {
    for (auto _ : state) {
        for (const QString &line : lines) {
            QString out = Redact(line);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// The floor the rule sets are read against in the same run: one JIT-compiled expression (the
// credential words, case-insensitive) searched once over each line.
QString oneExpressionPass(const QString &line) {
    static const QRegularExpression words = [] {
        QRegularExpression re(u"password|passwd|secret|token|api[_-]?key|credential|ha1"_s,
                              QRegularExpression::CaseInsensitiveOption);
        re.optimize();
        return re;
    }();
    return words.match(line).hasMatch() ? QString() : line;
}
void floorOneExpressionMixed(benchmark::State &state) { run<&oneExpressionPass>(state, mixedLines()); }

void fileRulesMixed(benchmark::State &state) { run<&PrivacyPolicy::redactLogForFile>(state, mixedLines()); }
void fileRulesSip(benchmark::State &state) { run<&PrivacyPolicy::redactLogForFile>(state, sipLines()); }
void fileRulesApp(benchmark::State &state) { run<&PrivacyPolicy::redactLogForFile>(state, appLines()); }
void consoleRulesMixed(benchmark::State &state) { run<&PrivacyPolicy::redactLog>(state, mixedLines()); }
void consoleRulesSip(benchmark::State &state) { run<&PrivacyPolicy::redactLog>(state, sipLines()); }
void consoleRulesApp(benchmark::State &state) { run<&PrivacyPolicy::redactLog>(state, appLines()); }

void fileRulesEachLine(benchmark::State &state) {
    const QString line = mixedLines().at(int(state.range(0)));
    for (auto _ : state) {
        QString out = PrivacyPolicy::redactLogForFile(line);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

// One text of state.range(0) characters built from a repeated unit.
QString textOfLength(const QString &unit, qint64 length) {
    return unit.repeated(int(length / unit.size()) + 1).left(length);
}

template <typename F>
void runOnText(benchmark::State &state, const QString &text, F &&redact) {
    for (auto _ : state) {
        QString out = redact(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * qint64(sizeof(QChar)));
}

// A dotted run that is no host name ("a.a.a.….") followed by one that is: the host-name scan
// looks at each run once.
QString dottedRun(qint64 length) {
    return textOfLength(u"a."_s, length) + u". pbx.example.com"_s;
}
void fileRulesDottedRun(benchmark::State &state) {
    runOnText(state, dottedRun(state.range(0)), &PrivacyPolicy::redactLogForFile);
}
void consoleRulesDottedRun(benchmark::State &state) {
    runOnText(state, dottedRun(state.range(0)), &PrivacyPolicy::redactLog);
}

// Display masking of a text full of short and long numbers, URI parameters, an extension
// and percent escapes.
void maskDisplayNumbers(benchmark::State &state) {
    const QString text = textOfLength(u"Call +49 30 1234567 ext. 12 <sip:100@pbx>;tag=98765 %2B4930%201234 "_s, state.range(0));
    runOnText(state, text, [](const QString &t) { return PrivacyPolicy::maskDisplay(t, true); });
}
// 100,000 digit runs in 200 KB.
void maskDisplayDigitRuns(benchmark::State &state) {
    runOnText(state, textOfLength(u"1 "_s, state.range(0)),
              [](const QString &t) { return PrivacyPolicy::maskDisplay(t, true); });
}

} // namespace

// items_per_second is lines per second on one core.
BENCHMARK(floorOneExpressionMixed);
BENCHMARK(fileRulesMixed);
BENCHMARK(fileRulesSip);
BENCHMARK(fileRulesApp);
BENCHMARK(consoleRulesMixed);
BENCHMARK(consoleRulesSip);
BENCHMARK(consoleRulesApp);
// Each line of the mix on its own (the SIP lines first, then the application lines): where a
// rule set spends its time.
BENCHMARK(fileRulesEachLine)->DenseRange(0, 29);
// Time per text against its length in characters; the fitted complexity should read O(N).
BENCHMARK(fileRulesDottedRun)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();
BENCHMARK(consoleRulesDottedRun)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();
BENCHMARK(maskDisplayNumbers)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity();
BENCHMARK(maskDisplayDigitRuns)->RangeMultiplier(4)->Range(1 << 12, 200000)->Complexity();

BENCHMARK_MAIN();
