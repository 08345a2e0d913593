// More replies of the call-centre platform, each read field by field: the agent's figures, the
// line's details, the voicemail list, a number's pre-dial context, and a text-to-speech reply.
// Whatever a reply holds, what is kept is fit to show and its cache form reads back the same.
// The first byte of the input chooses the reader, the rest is the reply body.
#include "core/agent/AgentStats.h"
#include "core/agent/LineDetails.h"
#include "core/tts/TtsWav.h"
#include "core/voicemail/VoicemailInboxTypes.h"
#include "fuzz/FuzzCheck.h"
#include "tool/predial/PreDialContext.h"

#include <QJsonDocument>
#include <QSet>

namespace {

// A body that is not JSON, or whose top level is an array, gives an empty object here, so the
// readers fed through this also run with no fields at all.
QJsonObject objectOf(const QByteArray &body) {
    return QJsonDocument::fromJson(body).object();
}

// The round trip starts from the parsed figures, not from the body: whatever the first reading
// drops or corrects does not count, but a second reading must change nothing more.
void checkAgentStats(const QByteArray &body) {
    const AgentStats stats = AgentStats::fromJson(objectOf(body));
    FUZZ_CHECK(AgentStats::fromJson(stats.toJson()) == stats, "the cache form reads back the same figures");
    // -1 is the one value accepted outside the range. A rate of 0 passes, while a target of 0
    // fails the two checks below.
    FUZZ_CHECK(stats.connectRate == -1 || (stats.connectRate >= 0 && stats.connectRate <= 100),
               "a connect rate is a whole percent");
    FUZZ_CHECK(stats.targetCalls == -1 || stats.targetCalls > 0, "a target is positive");
    FUZZ_CHECK(stats.progressTarget == -1 || stats.progressTarget > 0, "a progress target is positive");
    // The comparison with -1.0 is exact, so -0.5 fails, and so does NaN, for which every
    // comparison here is false.
    FUZZ_CHECK(stats.progressRatio == -1.0 || (stats.progressRatio >= 0.0 && stats.progressRatio <= 1.0),
               "a progress ratio lies between none and all");
}

void checkLineDetails(const QByteArray &body) {
    const LineDetails details = LineDetails::fromJson(objectOf(body));
    FUZZ_CHECK(LineDetails::fromJson(details.toJson()) == details, "the cache form reads back the same line");
    for (const LineNumber &number : details.numbers) {
        FUZZ_CHECK(LineDetails::isCanonicalPhoneDigits(number.number), "a line number is digits");
        FUZZ_CHECK(!LineDetails::containsTechnicalToken(number.label), "a label shows no address or host");
    }
    QSet<QString> seen;
    // Stays true while the caller IDs read so far are defaults. Default, default, other passes;
    // other, default fails at the second entry. Several defaults, or none, are fine.
    bool defaults = true;
    for (const LineCallerId &callerId : details.callerIds) {
        FUZZ_CHECK(!seen.contains(callerId.number), "each caller ID once");
        seen.insert(callerId.number);
        FUZZ_CHECK(defaults || !callerId.isDefault, "defaults come first");
        defaults = callerId.isDefault;
    }
    FUZZ_CHECK(!LineDetails::containsTechnicalToken(details.displayName), "the line's name shows no address or host");
}

// Takes the raw bytes, since parseList does its own JSON reading.
void checkVoicemail(const QByteArray &body) {
    const VoicemailInbox::Page page = VoicemailInbox::parseList(body);
    QSet<QString> ids;
    for (qsizetype i = 0; i < page.entries.size(); ++i) {
        const VoicemailInbox::Entry &entry = page.entries.at(i);
        FUZZ_CHECK(!entry.id.isEmpty() && !ids.contains(entry.id), "messages have distinct ids");
        ids.insert(entry.id);
        // 86400 is 24 * 60 * 60 seconds; a full day still passes.
        FUZZ_CHECK(entry.durationSeconds >= 0 && entry.durationSeconds <= 86400, "a duration is within a day");
        // Equal times pass, and an entry without a valid time is not compared with the one before
        // it. A dated entry after an undated one fails, so undated entries must come last: 10:00,
        // 09:00, none passes; 10:00, none, 09:00 fails at the third.
        if (i > 0 && entry.receivedAt.isValid())
            FUZZ_CHECK(page.entries.at(i - 1).receivedAt.isValid() && page.entries.at(i - 1).receivedAt >= entry.receivedAt,
                       "newest first");
    }
    FUZZ_CHECK(page.unread >= 0, "the unread count is never negative");
    // This holds one way: a valid page may be empty too.
    if (!page.valid)
        FUZZ_CHECK(page.entries.isEmpty(), "a list without messages has none");
    const VoicemailInbox::Page cached = VoicemailInbox::pageFromJson(VoicemailInbox::pageToJson(page));
    FUZZ_CHECK(cached.unread == page.unread && cached.transcription == page.transcription, "the cache keeps the counts");
    // Must come before the loop, which uses one index for both lists.
    FUZZ_CHECK(cached.entries.size() == page.entries.size(), "the cache keeps every message");
    for (qsizetype i = 0; i < cached.entries.size(); ++i)
        FUZZ_CHECK(cached.entries.at(i).id == page.entries.at(i).id && cached.entries.at(i).heard == page.entries.at(i).heard &&
                       cached.entries.at(i).durationSeconds == page.entries.at(i).durationSeconds,
                   "the cache keeps each message");
}

// A body the parser turns down ends the check without a failure; the rules below bind what it
// accepts.
void checkPreDial(const QByteArray &body) {
    const auto context = PreDialContext::parse(body);
    if (!context)
        return;
    FUZZ_CHECK(body.size() <= PreDialContext::MaxBodyBytes && QJsonDocument::fromJson(body).isObject(),
               "only a whole object of bounded size is a context");
    static const QStringList lineTypes{QStringLiteral("mobile"), QStringLiteral("landline"), QStringLiteral("invalid"),
                                       QStringLiteral("unknown")};
    static const QStringList health{QStringLiteral("good"), QStringLiteral("fair"), QStringLiteral("poor")};
    // A value is looked at when its field is marked present. The match is exact, so "Mobile" would
    // fail.
    FUZZ_CHECK(!context->lineType.present || lineTypes.contains(context->lineType.value), "a line type is a known one");
    FUZZ_CHECK(!context->outgoingHealth.present || health.contains(context->outgoingHealth.value),
               "a health is a known one");
    FUZZ_CHECK(!context->attemptsToday.present || context->attemptsToday.value >= 0, "attempts are counted from none");
    FUZZ_CHECK(!context->lastCallAt.present || context->lastCallAt.value.isValid(), "a last call has a time");
    FUZZ_CHECK(!context->callbackAt.present || context->callbackAt.value.isValid(), "a callback has a time");
}

// The same bytes serve twice: as a reply that may carry audio, and as template text, where invalid
// UTF-8 turns into replacement characters.
void checkTts(const QByteArray &body) {
    const auto wav = TtsWav::fromResponse(body);
    if (wav)
        FUZZ_CHECK(wav->startsWith("RIFF"), "only a WAV is played");
    const QStringList placeholders = TtsWav::placeholders(QString::fromUtf8(body));
    // A set drops repeats, so {a}, {b}, {a} would give 2 against 3.
    FUZZ_CHECK(QSet<QString>(placeholders.begin(), placeholders.end()).size() == placeholders.size(),
               "each placeholder once");
    for (const QString &placeholder : placeholders) {
        // Counts code points, so a character outside the basic plane counts once although QString
        // stores it as two units. With the two braces taken off, the bounds leave a name of 1 to
        // 40 characters: {a} has 3.
        const qsizetype characters = placeholder.toUcs4().size();
        FUZZ_CHECK(characters >= 3 && characters <= 42 && placeholder.startsWith(u'{') &&
                       placeholder.endsWith(u'}'),
                   "a placeholder is a short braced name");
        // Blanks as a typed template has them; a no-break space pasted into a name still marks
        // the name as one to fill in.
        for (qsizetype i = 1; i + 1 < placeholder.size(); ++i)
            FUZZ_CHECK(placeholder.at(i) != u'{' && placeholder.at(i) != u'}' &&
                           !QStringLiteral(" \t\n\r\f\v").contains(placeholder.at(i)),
                       "a placeholder's name holds no brace or blank");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The selector below reads data[0], so at least one byte is needed.
    if (size == 0)
        return 0;
    // The length is passed explicitly, so zero bytes inside the body are kept. A one-byte input
    // gives an empty body.
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // A first byte of 7 leaves 2 and picks the voicemail reader; a remainder of 4 falls to the
    // default. A new reader needs a larger divisor, which also changes the reader that saved
    // inputs reach.
    switch (data[0] % 5) {
    case 0:
        checkAgentStats(body);
        break;
    case 1:
        checkLineDetails(body);
        break;
    case 2:
        checkVoicemail(body);
        break;
    case 3:
        checkPreDial(body);
        break;
    default:
        checkTts(body);
    }
    return 0;
}
