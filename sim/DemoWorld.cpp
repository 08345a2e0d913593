/*
 * Builds the data of the demo from a JSON text in the code and fits it to the moment the demo
 * runs. json() parses the text and moves its time stamps by whole days, so that "yesterday" in the
 * text is yesterday on the day given. The other functions work on calling hours:
 * openDemoNumberHours() rewrites those of the demo number so that the present moment falls inside,
 * while addOutOfHoursNumber() adds a number for which it is night now, chosen by
 * outOfHoursNumber(). Both change the contexts of the PlatformWorld they are given, so the demo
 * number must already be there when its hours are opened.
 */
#include "sim/DemoWorld.h"

#include "sim/PlatformWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace sim {
namespace {
// The passwords are the demo lines' own, shared with the demo's SIP server; nothing real.
const char kDemo[] = R"json({
  "realm": "rururarezov-role",
  "users": [
    {"user": "sup1", "password": "sup1-demo-secret", "role": "supervisor", "displayName": "Sam Supervisor",
     "features": {"listen": true, "whisper": true, "barge": true, "agentPanel": true},
     "stats": {"status": "available", "calls": 4, "connected": 3, "talkSec": 610, "target": 10},
     "line": {"displayName": "Sam Supervisor", "extension": "100",
              "numbers": [{"number": "+13125550100", "label": "Direct", "inbound": true}],
              "callerIds": [{"number": "+13125550100", "default": true}], "hideNumberAllowed": true}},
    {"user": "lead1", "password": "lead1-demo-secret", "role": "team_lead", "displayName": "Lee Lead",
     "features": {"listen": true, "whisper": true, "barge": false, "agentPanel": true},
     "stats": {"status": "available", "calls": 7, "connected": 5, "talkSec": 1320, "target": 20},
     "line": {"displayName": "Lee Lead", "extension": "110",
              "numbers": [{"number": "+13125550110", "label": "Team", "inbound": true}],
              "callerIds": [{"number": "+13125550110", "default": true}]}},
    {"user": "agent1", "password": "agent1-demo-secret", "role": "agent", "displayName": "Ana Agent",
     "features": {"agentPanel": true}, "state": "available", "eligible": true,
     "stats": {"status": "available", "calls": 12, "connected": 9, "connectRate": "75%", "talkSec": 3725,
               "targets": [{"progress": {"calls": {"value": 12, "target": 40}}}]},
     "line": {"displayName": "Ana Agent", "extension": "201",
              "numbers": [{"number": "+13125550121", "label": "Sales", "inbound": true},
                          {"number": "+13125550129", "label": "Outbound", "inbound": false}],
              "callerIds": [{"number": "+13125550129", "default": true}, {"number": "+13125550121"}],
              "hideNumberAllowed": false, "partial": []},
     "cues": [{"id": "cue-1", "text": "Mention the spring offer", "urgency": "info", "createdAt": "2026-01-05T09:00:00Z"}],
     "voicemails": [
       {"id": "vm-1", "callerNumber": "+12125550101", "receivedAt": "2026-01-05T08:15:00Z", "durationSeconds": 6,
        "heard": false, "transcript": "Hello, please call me back about my order.", "toneHz": 440},
       {"id": "vm-2", "callerNumber": "+12135550102", "receivedAt": "2026-01-04T16:40:00Z", "durationSeconds": 4,
        "heard": true, "transcript": "Thanks, all sorted.", "toneHz": 523},
       {"id": "vm-3", "callerNumber": "+13035550103", "receivedAt": "2026-01-03T11:05:00Z", "durationSeconds": 9,
        "heard": false, "transcript": "", "toneHz": 330}]},
    {"user": "agent2", "password": "agent2-demo-secret", "role": "agent", "displayName": "Ben Agent",
     "features": {"agentPanel": true}, "state": "wrap_up", "eligible": false,
     "stats": {"status": "wrap_up", "calls": 5, "connected": 2, "talkSec": 540, "target": 30},
     "line": {"displayName": "Ben Agent", "extension": "202",
              "numbers": [{"number": "+13125550122", "label": "Support", "inbound": true}],
              "callerIds": [{"number": "+13125550122", "default": true}]},
     "voicemails": [
       {"id": "vm-21", "callerNumber": "+16175550121", "receivedAt": "2026-01-05T07:50:00Z", "durationSeconds": 5,
        "heard": false, "transcript": "Is the shop open on Sunday?", "toneHz": 392}]}
  ],
  "contexts": {
    "+12125550101": {"lineType": "mobile", "history": {"lastCallAt": "2026-01-04T15:00:00Z", "lastOutcome": "Call back later",
                     "attemptsToday": 0, "callbackAt": "2026-01-05T10:00:00Z"}, "dnc": false,
                     "bestTime": "Mornings", "outgoingHealth": "good",
                     "callingHours": {"start": "08:00", "end": "20:00", "allowOverride": true}},
    "+12135550102": {"lineType": "landline", "dnc": false, "outgoingHealth": "fair",
                     "callingHours": {"start": "09:00", "end": "17:00", "allowOverride": false}},
    "+17135550199": {"lineType": "mobile", "dnc": true, "outgoingHealth": "poor"}
  },
  "outcomes": [
    {"id": "sale", "label": "Sale"},
    {"id": "callback", "label": "Call back later"},
    {"id": "no-answer", "label": "No answer"},
    {"id": "not-interested", "label": "Not interested"},
    {"id": "wrong-number", "label": "Wrong number"}
  ],
  "destinationTimeZone": "America/New_York",
  "script": "Greet the customer by name, confirm the order number, then offer the spring upgrade.",
  "voices": [
    {"id": "en-us-ava", "name": "Ava", "language": "en-US", "gender": "female"},
    {"id": "en-us-leo", "name": "Leo", "language": "en-US", "gender": "male"},
    {"id": "de-de-mia", "name": "Mia", "language": "de-DE", "gender": "female"}
  ],
  "portal": {"users": [
    {"username": "owner@demo.sim.test", "password": "portal-demo-secret", "totp": "246810",
     "numbers": [{"e164": "+13125550121", "label": "Sales", "reputation": "good"},
                 {"e164": "+13125550129", "label": "Outbound", "reputation": "flagged"}],
     "lines": [{"id": 1, "label": "Ana Agent", "sip_user": "agent1", "sip_domain": "sip.sim.test", "status": "active"},
               {"id": 2, "label": "Ben Agent", "sip_user": "agent2", "sip_domain": "sip.sim.test", "status": "active"}],
     "balance": {"amount_minor": 125000, "currency": "USD"}}]},
  "oidc": {"clients": [{"client_id": "rururarezov", "client_secret": ""}],
           "claims": {"preferred_username": "agent1@sip.sim.test", "sip_identity": "sip:agent1@sip.sim.test",
                      "name": "Ana Agent"}},
  "edges": {"version": 1, "edges": [
    {"code": "eu1", "name": "Frankfurt", "host": "edge-eu1.sim.test", "port": 5061, "fallback_port": 5062},
    {"code": "us1", "name": "New York", "host": "edge-us1.sim.test", "port": 5071}]},
  "releases": {
    "stable": {"version": "0.2.0", "minimum_version": "0.1.0", "sequence": 3, "critical": false,
               "notes": "Faster sign-in and a clearer wallboard.", "packageSize": 65536},
    "beta": {"version": "0.3.0-beta.1", "sequence": 5, "notes": "Preview of the new call window.", "packageSize": 65536}}
})json";

// One number per hour of offset from UTC, each of a country (or North American area) the phone
// places in a single zone; the digits are fictional. No zone has UTC-2: at most an hour off the
// aim then.
struct Candidate {
    // Written with the plus sign, since it becomes a key of the world's contexts and is looked up
    // there by exact text.
    const char *number;
    // An IANA zone name, from which QTimeZone works out the offset, summer time included.
    const char *zone;
};
// The entries run from west to east, from UTC-10 to UTC+12 in standard time. Taking one out leaves
// an hour of the day at which the best number is further from the aim. When two are equally near,
// the earlier entry wins.
constexpr Candidate kOutOfHoursCandidates[] = {
    {"+18085550140", "Pacific/Honolulu"},   {"+19075550140", "America/Anchorage"},
    {"+12135550140", "America/Los_Angeles"}, {"+13035550140", "America/Denver"},
    {"+13125550140", "America/Chicago"},    {"+12125550140", "America/New_York"},
    {"+582125550140", "America/Caracas"},   {"+541155550140", "America/Argentina/Buenos_Aires"},
    {"+2382550140", "Atlantic/Cape_Verde"}, {"+3545550140", "Atlantic/Reykjavik"},
    {"+49305550140", "Europe/Berlin"},      {"+302105550140", "Europe/Athens"},
    {"+966115550140", "Asia/Riyadh"},       {"+97145550140", "Asia/Dubai"},
    {"+922155550140", "Asia/Karachi"},      {"+8801755550140", "Asia/Dhaka"},
    {"+6625550140", "Asia/Bangkok"},        {"+861055550140", "Asia/Shanghai"},
    {"+81355550140", "Asia/Tokyo"},         {"+6755550140", "Pacific/Port_Moresby"},
    {"+677555014", "Pacific/Guadalcanal"},  {"+6495550140", "Pacific/Auckland"},
};
// The middle of the night between the calling hours' end and their start.
constexpr int kAimMinutes = 60;

// The day the stamps above are written for; the demo moves them to the day it runs.
const QDate kWrittenFor(2026, 1, 5);

// Returns a copy of the value with its time stamps moved by the given number of days, going down
// through objects and arrays: users, then voicemails, then receivedAt. The day count may be
// negative. Keys are left alone.
QJsonValue shifted(const QJsonValue &value, qint64 days) {
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        // Replaces values in the local copy while iterating; no key is added or removed, so the
        // iterator stays valid.
        for (auto it = o.begin(); it != o.end(); ++it) it.value() = shifted(it.value(), days);
        return o;
    }
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) a[i] = shifted(a.at(i), days);
        return a;
    }
    // Only a full UTC stamp with seconds and Z counts as a time. Calling hours such as 08:00 and
    // other texts do not match and stay as written.
    static const QRegularExpression stamp(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"_s);
    if (!value.isString() || !stamp.match(value.toString()).hasMatch()) return value;
    const QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODate);
    // Days are added in UTC, so the time of day is kept: moved by 64 days, 2026-01-04T16:40:00Z
    // becomes 2026-03-09T16:40:00Z. The result has the same form as the input. A text of the right
    // form that is no date, such as one with month 13, is returned unchanged.
    return at.isValid() ? QJsonValue(at.addDays(days).toUTC().toString(Qt::ISODate)) : value;
}
} // namespace

QJsonObject DemoWorld::json(const QDate &today) {
    // A syntax error in the text is not reported here: the parse then gives a null document and
    // object() an empty object, so the world would come out empty. Check that the text still
    // parses after editing it.
    const QJsonObject written = QJsonDocument::fromJson(QByteArray(kDemo)).object();
    // For 2026-03-10 the shift is 64 days, for 2026-01-05 it is 0, and for an earlier day it is
    // negative.
    return shifted(written, kWrittenFor.daysTo(today)).toObject();
}

// Finds the candidate whose local time is nearest to 01:00. At 12:00 UTC on 2026-01-05, Honolulu
// is at 02:00, 60 minutes off, and leads until Auckland, at 01:00 in its summer time, is 0 off and
// wins.
DemoWorld::OutOfHoursNumber DemoWorld::outOfHoursNumber(const QDateTime &now) {
    OutOfHoursNumber best;
    // A whole day is more than the largest possible distance of 12 hours, so the first valid zone
    // is taken.
    int bestDistance = 24 * 60;
    for (const Candidate &candidate : kOutOfHoursCandidates) {
        const QTimeZone zone(candidate.zone);
        // A zone that the system's time zone data lacks is passed over. If none is known, the
        // number returned is empty, which addOutOfHoursNumber() tests.
        if (!zone.isValid())
            continue;
        const QTime local = now.toTimeZone(zone).time();
        const int minutes = local.hour() * 60 + local.minute();
        const int apart = std::abs(minutes - kAimMinutes);
        // The clock is a circle, so the shorter way round counts: 23:30 is minute 1410, 1350 from
        // the aim one way and 1440 - 1350 = 90 the other.
        const int distance = std::min(apart, 24 * 60 - apart);
        if (distance < bestDistance) {
            bestDistance = distance;
            // The local time is kept as text beside the number and the zone; it is the time at the
            // moment of choosing and does not move on.
            best = {QString::fromLatin1(candidate.number), QString::fromLatin1(candidate.zone),
                    local.toString(u"HH:mm"_s)};
        }
    }
    return best;
}

void DemoWorld::openDemoNumberHours(PlatformWorld &world, const QDateTime &now) {
    // Without a context for the demo number nothing is changed and none is created.
    const auto context = world.contexts.find(QString::fromLatin1(kDemoNumber));
    if (context == world.contexts.end())
        return;
    // The hours are worked out on New York's clock whatever kDemoNumber holds, so a demo number in
    // another zone needs a change here too.
    const QTime local = now.toTimeZone(QTimeZone("America/New_York")).time();
    // From four hours before to eight after: a demo left running for hours stays inside too.
    const QString start = QTime((local.hour() + 20) % 24, 0).toString(u"HH:mm"_s);
    // Hours wrap at 24, and adding 20 is the same as going back 4 without a negative value.
    // Minutes are dropped: at 14:35 the window is 10:00 to 22:00. At 22:10 it is 18:00 to 06:00,
    // so the end can be smaller than the start, and whoever reads the hours must take that as a
    // window across midnight.
    const QString end = QTime((local.hour() + 8) % 24, 0).toString(u"HH:mm"_s);
    // toObject() gives a copy, so the changed hours have to be put back into the context below.
    // Starting from the existing object keeps its other fields, such as allowOverride.
    QJsonObject hours = context->value(u"callingHours"_s).toObject();
    hours.insert(u"start"_s, start);
    hours.insert(u"end"_s, end);
    context->insert(u"callingHours"_s, hours);
}

// Gives the chosen number a context of its own and returns the choice, so that the caller can show
// the number, its zone and its local time.
DemoWorld::OutOfHoursNumber DemoWorld::addOutOfHoursNumber(PlatformWorld &world, const QDateTime &now) {
    const OutOfHoursNumber chosen = outOfHoursNumber(now);
    // An empty number means that no zone was usable; the world is then left as it was.
    if (chosen.number.isEmpty())
        return chosen;
    // Both constants must be hours from 0 to 23, as QTime is invalid for 24 and its text empty.
    // The window between them must also leave out 01:00, the time the number is chosen for.
    const QString start = QTime(kCallingHoursStart, 0).toString(u"HH:mm"_s);
    const QString end = QTime(kCallingHoursEnd, 0).toString(u"HH:mm"_s);
    // The number itself is the key, so a pre-dial request for it in CallCentreService finds this
    // context. With allowOverride false the context says that the hours may not be overridden.
    world.contexts.insert(chosen.number,
                          QJsonObject{{u"lineType"_s, u"landline"_s},
                                      {u"dnc"_s, false},
                                      {u"outgoingHealth"_s, u"good"_s},
                                      {u"bestTime"_s, u"Afternoons"_s},
                                      {u"callingHours"_s, QJsonObject{{u"start"_s, start},
                                                                      {u"end"_s, end},
                                                                      {u"allowOverride"_s, false}}}});
    return chosen;
}

} // namespace sim
