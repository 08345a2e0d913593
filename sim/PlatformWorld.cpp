/*
 * Keeps the simulated call centre's state, fills it from a JSON description and moves it on as
 * calls and outcomes come in. A call starts from the world's defaults in call(), gets its user and
 * number in learnCall, and recordOutcome then uses both to find the figures and the context it
 * updates. Statistics and contexts stay raw JSON, so each change copies an object out, edits it
 * and writes it back. With callsFromSignalling set, learnCall and recordOutcome leave the day's
 * figures alone, and these move only through direct calls to learnPlacedCall and
 * learnConnectedCall.
 */
#include "sim/PlatformWorld.h"

#include "sim/DemoWorld.h"
#include "sim/SimWav.h"

#include <QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sim {

QString PlatformWorld::defaultRealm() { return u"rururarezov-role"_s; }

QJsonObject PlatformWorld::Greeting::toJson() const {
    return {{u"source"_s, source}, {u"text"_s, text}, {u"voice"_s, voice},
            {u"language"_s, language}, {u"updatedAt"_s, updatedAt}};
}

QJsonObject PlatformWorld::GreetingSlot::toJson() const {
    // The key "previous" is written even when there is no earlier greeting, as an explicit null,
    // so a reader finds both keys in each slot.
    return {{u"active"_s, active.toJson()},
            {u"previous"_s, previous ? QJsonValue(previous->toJson()) : QJsonValue(QJsonValue::Null)}};
}

// The pointer leads into the users list itself, so it must not be kept across an append to that
// list or a new load.
PlatformWorld::User *PlatformWorld::findUser(const QString &name) {
    for (User &u : users)
        if (u.user == name) return &u;
    return nullptr;
}

void PlatformWorld::User::setAvailability(const QString &wireName) {
    availability = wireName;
    // The team list and the figures name wrap-up with an underscore.
    state = wireName == u"wrap-up"_s ? u"wrap_up"_s : wireName;
    // The status is overwritten only where the world's figures already have one; it is not added
    // to figures without it.
    if (stats.contains(u"status"_s))
        stats.insert(u"status"_s, state);
}

PlatformWorld::PortalUser *PlatformWorld::findPortalUser(const QString &name) {
    for (PortalUser &u : portalUsers)
        if (u.username == name) return &u;
    return nullptr;
}

// Defaults are copied when the entry is made, so changing the world's outcomes or script later
// does not reach calls that already exist. The reference points into the hash: asking for another
// unknown id may insert and move the entries, so do not hold it across such a call.
PlatformWorld::Call &PlatformWorld::call(const QString &id) {
    auto it = calls.find(id);
    if (it == calls.end()) {
        Call c;
        c.id = id;
        c.outcomes = outcomes;
        c.timeZone = destinationTimeZone;
        c.script = script;
        it = calls.insert(id, c);
    }
    return it.value();
}

PlatformWorld::Voicemail *PlatformWorld::findVoicemail(User &user, const QString &id) {
    for (Voicemail &v : user.voicemails)
        if (v.id == id) return &v;
    return nullptr;
}

bool PlatformWorld::isGreetingType(const QString &type) {
    return type == u"unavailable"_s || type == u"busy"_s || type == u"name"_s;
}

// A type the user has no slot for gets one on the spot, with source "default" and no previous
// greeting. The type is not checked here, so a caller runs isGreetingType first to keep other keys
// out.
PlatformWorld::GreetingSlot &PlatformWorld::greeting(User &user, const QString &type) {
    return user.greetings[type];
}

namespace {

// One more of a figure the world gives as a number; a figure it does not give stays out.
bool bump(QJsonObject &o, const QString &key) {
    // JSON has one number type, so isDouble accepts whole numbers too, while a missing key or a
    // text such as "12" is refused.
    if (!o.value(key).isDouble()) return false;
    o.insert(key, o.value(key).toInteger() + 1);
    return true;
}

// The calls progress of each target, moved on with the calls count.
void bumpCallTargets(QJsonObject &stats) {
    // toArray and toObject give copies. The raised value therefore has to be put back level by
    // level: calls into progress, progress into target, target into the array, the array into
    // stats.
    QJsonArray targets = stats.value(u"targets"_s).toArray();
    for (qsizetype i = 0; i < targets.size(); ++i) {
        QJsonObject target = targets[i].toObject();
        QJsonObject progress = target.value(u"progress"_s).toObject();
        QJsonObject calls = progress.value(u"calls"_s).toObject();
        // A target that does not measure calls, or does not state them as a number, keeps its
        // place in the array unchanged.
        if (!bump(calls, u"value"_s)) continue;
        progress.insert(u"calls"_s, calls);
        target.insert(u"progress"_s, progress);
        targets[i] = target;
    }
    // Without this test, figures that have no targets would gain an empty list.
    if (stats.contains(u"targets"_s)) stats.insert(u"targets"_s, targets);
}

// A rate the world states follows the counts it is made of.
void restateConnectRate(QJsonObject &stats) {
    // The default of -1 stands for a missing or non-numeric count, which the next test turns away.
    // Zero calls are turned away as well, which avoids a division by zero and leaves the stated
    // rate as it was.
    const qint64 calls = stats.value(u"calls"_s).toInteger(-1);
    const qint64 connected = stats.value(u"connected"_s).toInteger(-1);
    if (!stats.contains(u"connectRate"_s) || calls <= 0 || connected < 0) return;
    // 3 connected of 8 calls is 37.5, rounded to "38%". The qMin caps the rate: 5 connected of 4
    // calls gives "100%".
    stats.insert(u"connectRate"_s, u"%1%"_s.arg(qRound(100.0 * double(qMin(connected, calls)) / double(calls))));
}

} // namespace

bool PlatformWorld::learnCall(Call &call, User &user, const QDateTime &now) {
    // A non-empty user marks the call as known, so repeated questions about it are counted once,
    // whichever user asks.
    if (!call.user.isEmpty()) return false;
    call.user = user.user;
    // This is empty when the user has looked up no number; the call is then still counted for the
    // user, but no context gets an attempt.
    call.number = user.lastLookedUp;
    // Only the counting depends on the source of the calls. User and number are set either way,
    // because recordOutcome needs them.
    if (!callsFromSignalling) {
        learnPlacedCall(user);
        if (!call.number.isEmpty()) learnAttempt(call.number, now);
    }
    return true;
}

bool PlatformWorld::learnAttempt(const QString &number, const QDateTime &now) {
    auto it = contexts.find(number);
    if (it == contexts.end() && !number.startsWith(u'+')) it = contexts.find(u'+' + number);
    if (it == contexts.end()) return false;
    QJsonObject history = it->value(u"history"_s).toObject();
    const QDateTime last = QDateTime::fromString(history.value(u"lastCallAt"_s).toString(), Qt::ISODate);
    // Both times are compared as UTC dates. With 4 attempts and a last call at 23:50 UTC, a call
    // at 00:10 UTC starts from 0 and stores 1; at 23:55 it would store 5. A missing or unreadable
    // last call also starts from 0.
    const int before = last.isValid() && last.toUTC().date() == now.toUTC().date()
                           ? history.value(u"attemptsToday"_s).toInt() : 0;
    history.insert(u"attemptsToday"_s, before + 1);
    history.insert(u"lastCallAt"_s, now.toUTC().toString(Qt::ISODate));
    it->insert(u"history"_s, history);
    return true;
}

QString PlatformWorld::supervisionUser(const QString &agent) { return u"spy-"_s + agent; }

bool PlatformWorld::isSupervisionTarget(const QString &sipUser) const {
    return std::any_of(users.cbegin(), users.cend(), [&sipUser](const User &u) {
        // Only users with the role agent have a target: for an agent "a1" the name "spy-a1"
        // matches, while the same prefix before a supervisor's name does not.
        return u.role == u"agent"_s && sipUser == supervisionUser(u.user);
    });
}

void PlatformWorld::learnPlacedCall(User &user) {
    // Target progress moves only if the calls figure itself moved, which keeps the two in step.
    if (bump(user.stats, u"calls"_s)) bumpCallTargets(user.stats);
    // A placed call lowers the rate until it connects: 2 of 4 is "50%", and after one more call 2
    // of 5 is "40%".
    restateConnectRate(user.stats);
}

void PlatformWorld::learnConnectedCall(User &user, qint64 talkSeconds) {
    bump(user.stats, u"connected"_s);
    restateConnectRate(user.stats);
    // A negative talk time adds nothing, so the total cannot shrink.
    if (user.stats.value(u"talkSec"_s).isDouble())
        user.stats.insert(u"talkSec"_s, user.stats.value(u"talkSec"_s).toInteger() + qMax<qint64>(0, talkSeconds));
}

void PlatformWorld::recordOutcome(Call &call, const QJsonObject &outcome) {
    const QString id = outcome.value(u"outcomeId"_s).toString();
    // A call not yet tied to a user by learnCall raises nobody's figures. Nothing here remembers
    // that an outcome was counted, so each run adds one and the caller has to run this once per
    // recorded outcome.
    if (User *user = findUser(call.user); user && id != u"no-answer"_s && !callsFromSignalling) {
        bump(user->stats, u"connected"_s);
        restateConnectRate(user->stats);
    }
    if (call.number.isEmpty() || !contexts.contains(call.number)) return;
    // The id serves as the label when the call's own outcome list has no entry for it, or an entry
    // without a label.
    QString label = id;
    for (const QJsonValue &o : call.outcomes)
        if (o.toObject().value(u"id"_s).toString() == id) label = o.toObject().value(u"label"_s).toString(id);
    QJsonObject &context = contexts[call.number];
    QJsonObject history = context.value(u"history"_s).toObject();
    history.insert(u"lastOutcome"_s, label);
    const QString callbackAt = outcome.value(u"callback"_s).toObject().value(u"at"_s).toString();
    // An outcome without a callback clears the earlier one, so the history does not keep
    // announcing a callback that the latest outcome replaced.
    if (callbackAt.isEmpty())
        history.remove(u"callbackAt"_s);
    else
        history.insert(u"callbackAt"_s, callbackAt);
    context.insert(u"history"_s, history);
}

namespace {

QDateTime readTime(const QJsonValue &v) {
    // Text that is not an ISO time gives an invalid QDateTime, just as a value that is not a
    // string does; load does not fail over it.
    if (v.isString()) return QDateTime::fromString(v.toString(), Qt::ISODateWithMs).toUTC();
    return {};
}

// The constant false lets load report and leave in one return statement; a caller that passes no
// error pointer simply gets no text.
bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

} // namespace

// Everything is read into a fresh world that replaces this one in the last step, so an early
// return changes nothing. The replacement covers all members: callsFromSignalling is not read from
// the JSON and goes back to false, so set it after loading, and pointers or references into the
// old world must be dropped.
bool PlatformWorld::load(const QJsonObject &world, QString *error) {
    PlatformWorld w;
    // A missing realm takes the default, while one given as an empty text is refused below.
    w.realm = world.value(u"realm"_s).toString(defaultRealm());
    if (w.realm.isEmpty()) return fail(error, u"realm must not be empty"_s);
    w.sipDomain = world.value(u"sipDomain"_s).toString(w.sipDomain);

    const QJsonArray userList = world.value(u"users"_s).toArray();
    for (qsizetype i = 0; i < userList.size(); ++i) {
        const QJsonObject o = userList[i].toObject();
        User u;
        u.user = o.value(u"user"_s).toString();
        // Names must be unique because findUser returns the first match. The index in the message
        // counts from 0.
        if (u.user.isEmpty() || w.findUser(u.user)) return fail(error, u"users[%1]: missing or repeated user"_s.arg(i));
        u.password = o.value(u"password"_s).toString().toUtf8();
        u.role = o.value(u"role"_s).toString(u"agent"_s);
        if (u.role != u"agent"_s && u.role != u"team_lead"_s && u.role != u"supervisor"_s)
            return fail(error, u"users[%1]: role must be agent, team_lead or supervisor"_s.arg(i));
        const QJsonObject f = o.value(u"features"_s).toObject();
        u.listen = f.value(u"listen"_s).toBool();
        u.whisper = f.value(u"whisper"_s).toBool();
        u.barge = f.value(u"barge"_s).toBool();
        u.agentPanel = f.value(u"agentPanel"_s).toBool();
        u.displayName = o.value(u"displayName"_s).toString(u.user);
        u.state = o.value(u"state"_s).toString(u"available"_s);
        u.eligible = o.value(u"eligible"_s).toBool(true);
        u.stats = o.value(u"stats"_s).toObject();
        u.line = o.value(u"line"_s).toObject();
        // Unless given apart, the availability is the one the state names (a state such as
        // "on_call" names none: available).
        const QString stated = u.state == u"wrap_up"_s ? u"wrap-up"_s : u.state;
        // The state "wrap_up" has become "wrap-up" by now, the reverse of what setAvailability
        // does. An availability given explicitly wins and leaves the state as read.
        const bool named = stated == u"available"_s || stated == u"wrap-up"_s || stated == u"break"_s;
        u.availability = o.value(u"availability"_s).toString(named ? stated : u"available"_s);
        u.transcription = o.value(u"transcriptionEnabled"_s).toBool(true);
        for (const QJsonValue &cv : o.value(u"cues"_s).toArray()) {
            const QJsonObject c = cv.toObject();
            // The values are matched to the members of Cue by position, so their order here has to
            // follow the struct.
            u.cues.append({c.value(u"id"_s).toString(), c.value(u"text"_s).toString(),
                           c.value(u"urgency"_s).toString(u"info"_s), readTime(c.value(u"createdAt"_s))});
        }
        for (const QJsonValue &vv : o.value(u"voicemails"_s).toArray()) {
            const QJsonObject v = vv.toObject();
            Voicemail m;
            m.id = v.value(u"id"_s).toString();
            if (m.id.isEmpty()) return fail(error, u"users[%1]: a voicemail without id"_s.arg(i));
            m.caller = v.value(u"callerNumber"_s).toString();
            m.receivedAt = readTime(v.value(u"receivedAt"_s));
            // A missing duration becomes 5 seconds, 0 becomes 1 and 1000 becomes 600. The bound
            // comes before the tone is made, so the audio's length agrees with the stated duration
            // and its size stays limited.
            m.durationSeconds = qBound(1, v.value(u"durationSeconds"_s).toInt(5), 600);
            m.heard = v.value(u"heard"_s).toBool();
            m.transcript = v.value(u"transcript"_s).toString();
            m.audio = SimWav::tone(v.value(u"toneHz"_s).toInt(440), m.durationSeconds * 1000);
            u.voicemails.append(m);
        }
        w.users.append(u);
    }

    const QJsonObject contexts = world.value(u"contexts"_s).toObject();
    for (auto it = contexts.begin(); it != contexts.end(); ++it) w.contexts.insert(it.key(), it.value().toObject());
    // The outcomes, time zone and script have to be read before the calls below, since w.call()
    // copies them into each new call.
    w.outcomes = world.value(u"outcomes"_s).toArray();
    w.destinationTimeZone = world.value(u"destinationTimeZone"_s).toString();
    w.script = world.value(u"script"_s).toString();
    const QJsonObject calls = world.value(u"calls"_s).toObject();
    for (auto it = calls.begin(); it != calls.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        Call &c = w.call(it.key());
        // Testing for the key rather than for content lets a call state an empty list, time zone
        // or script of its own instead of getting the default.
        if (o.contains(u"outcomes"_s)) c.outcomes = o.value(u"outcomes"_s).toArray();
        if (o.contains(u"destinationTimeZone"_s)) c.timeZone = o.value(u"destinationTimeZone"_s).toString();
        if (o.contains(u"script"_s)) c.script = o.value(u"script"_s).toString();
        c.tag = o.value(u"tag"_s).toString(u"none"_s);
        c.whisper = o.value(u"whisper"_s).toBool();
    }
    w.voices = world.value(u"voices"_s).toArray();

    const QJsonObject portal = world.value(u"portal"_s).toObject();
    for (const QJsonValue &pv : portal.value(u"users"_s).toArray()) {
        const QJsonObject p = pv.toObject();
        PortalUser u;
        u.username = p.value(u"username"_s).toString();
        if (u.username.isEmpty()) return fail(error, u"portal user without username"_s);
        u.password = p.value(u"password"_s).toString();
        u.totp = p.value(u"totp"_s).toString();
        u.numbers = p.value(u"numbers"_s).toArray();
        u.lines = p.value(u"lines"_s).toArray();
        u.balance = p.value(u"balance"_s).toObject();
        w.portalUsers.append(u);
    }

    const QJsonObject oidc = world.value(u"oidc"_s).toObject();
    for (const QJsonValue &cv : oidc.value(u"clients"_s).toArray()) {
        const QJsonObject c = cv.toObject();
        if (c.value(u"client_id"_s).toString().isEmpty()) return fail(error, u"OIDC client without client_id"_s);
        w.oidcClients.append({c.value(u"client_id"_s).toString(), c.value(u"client_secret"_s).toString()});
    }
    w.oidcClaims = oidc.value(u"claims"_s).toObject();

    const QJsonObject edgeList = world.value(u"edges"_s).toObject();
    w.edgeListVersion = edgeList.value(u"version"_s).toInt(1);
    w.edges = edgeList.value(u"edges"_s).toArray();

    const QJsonObject releases = world.value(u"releases"_s).toObject();
    for (auto it = releases.begin(); it != releases.end(); ++it) {
        const QJsonObject r = it.value().toObject();
        Release rel;
        rel.version = r.value(u"version"_s).toString();
        if (rel.version.isEmpty()) return fail(error, u"release %1 without version"_s.arg(it.key()));
        rel.minimumVersion = r.value(u"minimum_version"_s).toString();
        rel.sequence = qint64(r.value(u"sequence"_s).toDouble(1));
        rel.critical = r.value(u"critical"_s).toBool();
        rel.notes = r.value(u"notes"_s).toString();
        // The size is kept between 1 byte and 64 MiB, with 4096 when none is given.
        rel.packageSize = qBound(1, r.value(u"packageSize"_s).toInt(4096), 64 * 1024 * 1024);
        rel.validHours = qMax(1, r.value(u"validHours"_s).toInt(24));
        w.releases.insert(it.key(), rel);
    }

    *this = w;
    return true;
}

QJsonObject PlatformWorld::demoJson() { return DemoWorld::json(); }

} // namespace sim
