// Time-growth check of the parsers: each function runs on inputs of doubling length and the
// time of a doubling must stay well under the four-fold step of a quadratic scan. The figure
// judged is the median of the last three steps, the longest inputs', where a quadratic term
// outgrows the linear work that dominates short inputs; a function is measured again before it
// is called quadratic, so one slow moment of a busy machine passes.
//
// GROWTH_ONLY=name runs one function, GROWTH_MAX_KB caps the longest input (256 by default),
// GROWTH_VERBOSE=1 prints every step. "reference, quadratic", a scan of the text before each
// character, runs only when named: it shows the check still finds a quadratic function.
#include "core/agent/LineDetails.h"
#include "core/outcome/OutcomeContext.h"
#include "core/outcome/OutcomeQueueFormat.h"
#include "core/tts/TtsData.h"
#include "core/tts/TtsWav.h"
#include "core/voicemail/VoicemailInboxTypes.h"
#include "model/auth/AuthChallengeTracker.h"
#include "model/edge/EdgeUri.h"
#include "sdk/Address.h"
#include "sdk/Config.h"
#include "sdk/engine/DigestAuth.h"
#include "sdk/engine/MessageSummary.h"
#include "tool/number/DialTarget.h"
#include "tool/number/AddressParts.h"
#include "tool/number/NumberPlan.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/network/PlatformReply.h"
#include "tool/text/UriTools.h"

#include <QJsonDocument>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <time.h>
#include <vector>

namespace {

// CPU time of this thread, not wall time: other processes on a busy machine take the cores
// away between steps, which skews wall-time ratios but not the work the parser does.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A quadratic scan takes four times as long per doubling, a linear one twice (plus noise).
constexpr double kLimit = 3.0;
// The steps judged: the last ones, of the longest inputs. Over every step, a function whose
// quadratic term shows only past some 32 k characters (1024 to 256 k: steps of 2.1 rising to
// 3.7) had a median of 2.7 and passed on a quiet machine.
constexpr size_t kJudgedSteps = 3;
// Steps faster than this are mostly noise and are not judged.
constexpr double kShortestJudgedSeconds = 0.0005;
// A step this slow ends the series: the growth is already plain.
constexpr double kLongestStepSeconds = 2.0;

// A quadratic function of the check's own, run only when GROWTH_ONLY names it.
constexpr const char *ReferenceQuadratic = "reference, quadratic";

struct Case {
    const char *name;
    std::function<std::string(size_t)> make;  // an input of about this many characters
    std::function<void(const std::string &)> run;
};

std::string repeated(const std::string &unit, size_t length) {
    std::string text;
    text.reserve(length + unit.size());
    while (text.size() < length)
        text += unit;
    return text;
}

QString q(const std::string &text) {
    return QString::fromStdString(text);
}

std::vector<Case> cases() {
    return {
        {"maskDisplay, numbers", [](size_t n) { return repeated("call 42 ", n); },
         [](const std::string &s) { PrivacyPolicy::maskDisplay(q(s), true); }},
        {"maskDisplay, escapes", [](size_t n) { return repeated("%F0%9F%98%80 42 +49%2030 ", n); },
         [](const std::string &s) { PrivacyPolicy::maskDisplay(q(s), true); }},
        {"redactLogForFile, host run", [](size_t n) { return repeated("a.", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLogForFile, mixed", [](size_t n) { return repeated("sip:+4930123@pbx.example password: x Call-ID: 1@h ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        // Display names read by hand: closed and open quotes, names a "<" ends and names none does.
        {"redactLogForFile, display names", [](size_t n) { return repeated("From: \"Agent 1\" to:\"2 contact: 3 4 <x> to: 5 ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        // Headers, digest values and call ids read by hand: lines that a lone carriage return or a
        // "}" ends, and values the rules wrote, many to a text.
        {"redactLogForFile, headers", [](size_t n) {
             return repeated("Authorization: a\rnonce=[redacted], Call-ID: [callid-0123abcd] tel:+4930123 x} ", n);
         },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        // Numbers in a list, as a contact or voicemail list is logged whole: the free-number
        // search must not read the rest of a run of numbers and blanks after each one.
        {"redactLogForFile, numbers joined by blanks", [](size_t n) { return repeated("5551234567 1234567 555 123 4567 ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLogForFile, numbers joined by commas", [](size_t n) { return repeated("+15551234567,", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLogForFile, numbers joined by semicolons", [](size_t n) { return repeated("5551234567;", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        // Keyed phone lists, as a contact list or a call report is logged: each key's number
        // read once, not the rest of the list after it.
        {"redactLogForFile, keyed numbers", [](size_t n) { return repeated("number=5551234567 ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLogForFile, keyed numbers joined by ampersands", [](size_t n) { return repeated("phone=5551234567&", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLogForFile, keyed grouped numbers", [](size_t n) { return repeated("callee=555 123 4567 ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLogForFile, keyed quoted numbers", [](size_t n) { return repeated("phone_number=\"5551234567\" ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        // Scheme words in a row, each of which could start a credential.
        {"redactLogForFile, scheme words", [](size_t n) { return repeated("Basic Basic x ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLog, scheme words", [](size_t n) { return repeated("basic ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLog(q(s)); }},
        // The keys and shapes no credential word names, escaped quotes, URLs with a user.
        {"redactLogForFile, escaped keys", [](size_t n) { return repeated("{\\\"pin\\\":\\\"1\\\" ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLogForFile, url users", [](size_t n) { return repeated("https://a:b@c.example/ x:y@ ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        {"redactLog, keyed secrets and queries", [](size_t n) { return repeated("/a?pin x=12 https://u@h.example/p?q=1 ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLog(q(s)); }},
        // Quotes a name before an address could open, escaped ones among them, across lines.
        {"redactLogForFile, escaped quotes", [](size_t n) { return repeated("\\\"\n", n) + " 1 <sip:x@y>"; },
         [](const std::string &s) { PrivacyPolicy::redactLogForFile(q(s)); }},
        // Paths and their names, which the console reads word by word.
        {"redactLog, paths", [](size_t n) { return repeated("/home/ux12/a.b3/x ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLog(q(s)); }},
        {"redactLog, one long path", [](size_t n) { return "/" + repeated("ux12/", n); },
         [](const std::string &s) { PrivacyPolicy::redactLog(q(s)); }},
        {"redactLog, host run", [](size_t n) { return repeated("a.", n); },
         [](const std::string &s) { PrivacyPolicy::redactLog(q(s)); }},
        // Digit runs in one long word, each asking whether the word is a path, after the
        // letters it starts with and among suite names' parts.
        {"redactLog, digits in one long word", [](size_t n) { return std::string(n / 2, 'a') + repeated("1a", n / 2); },
         [](const std::string &s) { PrivacyPolicy::redactLog(q(s)); }},
        {"redactLog, suite parts in one long word", [](size_t n) { return "SHA-256 " + repeated("aes_cm_1", n); },
         [](const std::string &s) { PrivacyPolicy::redactLog(q(s)); }},
        {"redactLog, mixed", [](size_t n) { return repeated("sip:+4930123@pbx.example 10.0.0.1:5061 ", n); },
         [](const std::string &s) { PrivacyPolicy::redactLog(q(s)); }},
        {"parseIri", [](size_t n) { return repeated("see http://a.example/x?y=1 and ", n); },
         [](const std::string &s) { UriTools::parseIri(q(s)); }},
        {"parseIri, dotted run", [](size_t n) { return repeated("a.", n); },
         [](const std::string &s) { UriTools::parseIri(q(s)); }},
        {"parseUri", [](size_t n) { return repeated("sip:a@b.example ", n); },
         [](const std::string &s) { UriTools::parseUri(q(s)); }},
        {"Config, many sections", [](size_t n) {
             std::string text;
             for (size_t i = 0; text.size() < n; ++i)
                 text += "[s" + std::to_string(i) + "]\nk=v\n";
             return text;
         }, [](const std::string &s) { tavrel::Config::createFromString(s); }},
        {"Config, many keys", [](size_t n) {
             std::string text = "[s]\n";
             for (size_t i = 0; text.size() < n; ++i)
                 text += "k" + std::to_string(i) + "=v\n";
             return text;
         }, [](const std::string &s) { tavrel::Config::createFromString(s); }},
        {"Address, many parameters", [](size_t n) { return "sip:a@b.example" + repeated(";p=1", n); },
         [](const std::string &s) { tavrel::Address::parse(s); }},
        {"address parts", [](size_t n) { return "sip:" + repeated("1-", n) + "@pbx.example"; },
         [](const std::string &s) {
             const QString text = q(s);
             normalizedDigits(text);
             addressWithoutDecoration(text);
             serviceCode(text);
         }},
        {"pretty", [](size_t n) { return "+49" + repeated("1", n); },
         [](const std::string &s) { pretty(q(s), QStringLiteral("DE")); }},
        {"PlatformReply, long array", [](size_t n) { return "{\"a\":[" + repeated("1,", n) + "1]}"; },
         [](const std::string &s) { PlatformReply::read(QByteArray::fromStdString(s)); }},
        {"OutcomeContext, many entries", [](size_t n) {
             std::string text = "{\"outcomes\":[";
             for (size_t i = 0; text.size() < n; ++i)
                 text += "{\"id\":\"o" + std::to_string(i) + "\",\"label\":\"L\"},";
             return text + "{\"id\":\"last\"}]}";
         },
         [](const std::string &s) { OutcomeContext::parse(QByteArray::fromStdString(s)); }},
        {"Tts voices, many entries", [](size_t n) {
             std::string text = "{\"voices\":[";
             for (size_t i = 0; text.size() < n; ++i)
                 text += "{\"id\":\"v" + std::to_string(i) + "\",\"name\":\"N\"},";
             return text + "{\"id\":\"last\"}]}";
         },
         [](const std::string &s) { Tts::parseVoices(PlatformReply::read(QByteArray::fromStdString(s)).value()); }},
        {"DigestAuth, many parameters", [](size_t n) { return "Digest nonce=\"n\"" + repeated(", p=\"a\\\"b\"", n); },
         [](const std::string &s) { tavrel::DigestAuth::parseChallenge(s); }},
        {"MessageSummary, many lines", [](size_t n) { return "Messages-Waiting: yes\r\n" + repeated("Voice-Message: 1/2 (0/1)\r\n", n); },
         [](const std::string &s) { tavrel::MessageSummary::parse(s); }},
        {"stack log, many messages", [](size_t n) {
             return repeated("SIP/2.0 401 Unauthorized\r\nFrom: <sip:u@h>\r\nCSeq: 1 REGISTER\r\n"
                             "WWW-Authenticate: Digest realm=\"r\", nonce=\"x\"\r\n\r\n", n);
         },
         [](const std::string &s) {
             AuthChallengeTracker tracker;
             tracker.feed(q(s));
         }},
        {"stack log, one long line", [](size_t n) { return repeated("INVITE ", n); },
         [](const std::string &s) { AuthChallengeTracker::splitMessages(q(s)); }},
        {"EdgeUri, many parameters", [](size_t n) { return "sip:edge.example:5061" + repeated(";lr", n); },
         [](const std::string &s) { EdgeUri::parse(q(s)); }},
        {"DialTarget, long number", [](size_t n) { return "+49 " + repeated("1-2 ", n); },
         [](const std::string &s) {
             DialTarget::fromText(q(s));
             DialTarget::addressFromText(q(s));
         }},
        {"LineDetails, many caller IDs", [](size_t n) {
             std::string text = "{\"callerIds\":[";
             for (size_t i = 0; text.size() < n; ++i)
                 text += "{\"number\":\"+4930" + std::to_string(i) + "\",\"default\":" + (i % 2 ? "true" : "false") + "},";
             return text + "{}]}";
         },
         [](const std::string &s) { LineDetails::fromJson(QJsonDocument::fromJson(QByteArray::fromStdString(s)).object()); }},
        {"voicemail list, many messages", [](size_t n) {
             std::string text = "{\"items\":[";
             for (size_t i = 0; text.size() < n; ++i)
                 text += "{\"id\":\"m" + std::to_string(i) + "\",\"receivedAt\":" + std::to_string(1700000000 + i * 7919 % 1000) + "},";
             return text + "{\"id\":\"m0\"}]}";
         },
         [](const std::string &s) { VoicemailInbox::parseList(QByteArray::fromStdString(s)); }},
        {"TTS placeholders, many", [](size_t n) {
             std::string text;
             for (size_t i = 0; text.size() < n; ++i)
                 text += "{p" + std::to_string(i) + "} ";
             return text;
         },
         [](const std::string &s) { TtsWav::placeholders(q(s)); }},
        {"outcome queue, many items", [](size_t n) {
             std::string text = "[";
             for (size_t i = 0; text.size() < n; ++i)
                 text += "{\"callId\":\"c" + std::to_string(i) + "\",\"body\":\"{}\",\"key\":\"k" + std::to_string(i) +
                         "\",\"attempts\":0,\"created\":\"1\"},";
             return text + "{}]";
         },
         [](const std::string &s) { OutcomeQueueFormat::decode(QByteArray::fromStdString(s), 1); }},
        // Each character looked for in the text before it: quadratic, and the check must say so.
        {ReferenceQuadratic, [](size_t n) { return repeated("abcdefgh", n); },
         [](const std::string &s) {
             size_t seen = 0;
             for (size_t i = 0; i < s.size(); ++i)
                 seen += std::string_view(s.data(), i).rfind('z') == std::string_view::npos ? 1 : 0;
             if (seen != s.size())
                 std::abort();
         }},
    };
}

// The shortest of a few runs: the least disturbed measurement.
double secondsFor(const Case &c, const std::string &input) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const double start = threadSeconds();
        c.run(input);
        best = std::min(best, threadSeconds() - start);
        if (best > kLongestStepSeconds)
            break;
    }
    return best;
}

// The median growth per doubling of the last steps, or 0 when too few steps were long enough
// to judge.
double medianGrowth(const Case &c, size_t maxLength, bool verbose) {
    std::vector<double> steps;
    double previous = 0;
    for (size_t length = 1024; length <= maxLength; length *= 2) {
        const double seconds = secondsFor(c, c.make(length));
        if (verbose)
            std::printf("  %-30s %7zu chars %10.6f s\n", c.name, length, seconds);
        if (previous >= kShortestJudgedSeconds)
            steps.push_back(seconds / previous);
        previous = seconds;
        if (seconds > kLongestStepSeconds)
            break;
    }
    if (steps.size() < 2)
        return 0;
    if (steps.size() > kJudgedSteps)
        steps.erase(steps.begin(), steps.end() - kJudgedSteps);
    std::sort(steps.begin(), steps.end());
    return steps[steps.size() / 2];
}

} // namespace

int main() {
    const char *only = std::getenv("GROWTH_ONLY");
    const char *maxKb = std::getenv("GROWTH_MAX_KB");
    const bool verbose = std::getenv("GROWTH_VERBOSE") != nullptr;
    const size_t maxLength = (maxKb ? std::strtoul(maxKb, nullptr, 10) : 256) * 1024;

    int failures = 0;
    for (const Case &c : cases()) {
        if ((only && std::string(only) != c.name) || (!only && std::string(c.name) == ReferenceQuadratic))
            continue;
        double growth = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            growth = medianGrowth(c, maxLength, verbose);
            if (growth < kLimit)
                break;
        }
        const bool quadratic = growth >= kLimit;
        if (growth == 0)
            std::printf("ok   %-30s too fast to judge at this length\n", c.name);
        else
            std::printf("%s %-30s growth per doubling %.2f\n", quadratic ? "FAIL" : "ok  ", c.name, growth);
        failures += quadratic ? 1 : 0;
    }
    if (failures > 0)
        std::printf("%d function(s) grow faster than linearly with their input\n", failures);
    return failures == 0 ? 0 : 1;
}
