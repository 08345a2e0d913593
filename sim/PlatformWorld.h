// The call centre the simulator plays: users and their roles, calls, outcomes, pre-dial
// contexts, statistics, voicemails, greetings, portal accounts, OIDC clients, edges and
// release channels. Plain data on the simulator's thread; tests read and change it directly.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

class PlatformWorld {
public:
    // The realm of the role proof when no other is set; the phone uses the same text.
    static QString defaultRealm();

    struct Cue {
        QString id;
        QString text;
        QString urgency;
        QDateTime createdAt;
    };
    struct Voicemail {
        QString id;
        QString caller;
        QDateTime receivedAt;
        int durationSeconds = 0;
        bool heard = false;
        QString transcript;
        QByteArray audio;
        QByteArray mime = "audio/wav";
    };
    struct Greeting {
        QString source = QStringLiteral("default");
        QString text;
        QString voice;
        QString language;
        QString updatedAt;
        QJsonObject toJson() const;
    };
    struct GreetingSlot {
        Greeting active;
        std::optional<Greeting> previous;
        QJsonObject toJson() const;
    };
    struct User {
        QString user;
        QByteArray password;
        QString role = QStringLiteral("agent"); // agent, team_lead or supervisor
        bool listen = false, whisper = false, barge = false, agentPanel = false;
        QString displayName;
        QString state = QStringLiteral("available"); // as the team list reports it while the user is about
        // The latest session issued to the user or request made with one; the team list reports a
        // user not seen for PresenceWindowSecs as "offline", whatever the state above says.
        QDateTime lastSeen;
        bool eligible = true;
        QJsonObject stats;
        QJsonObject line;
        // The agent's availability, as agent mode names it (available, wrap-up or break); a
        // change the agent makes (setAvailability) moves the team list's state and the figures'
        // status with it, as one platform keeps one availability.
        QString availability = QStringLiteral("available");
        void setAvailability(const QString &wireName);
        qint64 coachingSessionId = 1;
        QList<Cue> cues;
        QList<Voicemail> voicemails;
        bool transcription = true;
        QHash<QString, GreetingSlot> greetings; // by type: unavailable, busy, name
        QString lastLookedUp; // the number whose pre-dial context this user's phone asked last
    };
    struct Call {
        QString id;
        QJsonArray outcomes;
        QString timeZone;
        QString script;
        QString tag = QStringLiteral("none");
        bool whisper = false;
        std::optional<QJsonObject> outcome; // the recorded outcome body
        QString user;   // who made it, once the platform has learnt of it
        QString number; // the number it went to, when known
    };
    struct PortalUser {
        QString username;
        QString password;
        QString totp; // empty: no second step
        QJsonArray numbers;
        QJsonArray lines;
        QJsonObject balance;
    };
    struct OidcClient {
        QString id;
        QString secret; // empty: a public client
    };
    struct Release {
        QString version;
        QString minimumVersion;
        qint64 sequence = 1;
        bool critical = false;
        QString notes;
        int packageSize = 4096;
        int validHours = 24;
    };

    QString realm = defaultRealm();
    QString sipDomain = QStringLiteral("sip.sim.test");
    QList<User> users;
    QHash<QString, QJsonObject> contexts; // pre-dial context by number
    QJsonArray outcomes;                 // offered for every call without its own
    QString destinationTimeZone;
    QString script;                      // shown for every call without its own
    QHash<QString, Call> calls;
    QJsonArray voices;
    QList<PortalUser> portalUsers;
    QList<OidcClient> oidcClients;
    QJsonObject oidcClaims;              // claims of the user the provider signs in
    int edgeListVersion = 1;
    QJsonArray edges;                    // edge objects without "spki_sha256"
    QHash<QString, Release> releases;    // by channel

    User *findUser(const QString &name);
    PortalUser *findPortalUser(const QString &name);
    // The call with this id; a call the platform has not seen yet is made from the defaults
    // (the platform learns of calls on its SIP side, which the simulator does not have).
    Call &call(const QString &id);
    Voicemail *findVoicemail(User &user, const QString &id);
    GreetingSlot &greeting(User &user, const QString &type);
    static bool isGreetingType(const QString &type);

    // The user's phone asks about a call after it ended: the call goes to the number that phone
    // looked up last (the phone looks the number up as it dials). Unless the calls come from
    // the SIP side (callsFromSignalling), the platform learns of the call here, which counts it
    // in the user's figures of the day and as an attempt on its number. Known once; false when
    // already known.
    bool learnCall(Call &call, User &user, const QDateTime &now);
    // A call placed to the number: one attempt more today in its context's history (the count
    // starts again on another UTC day), its last call now. A number without a context (looked
    // up as written, then with a leading "+") is left alone; false then.
    bool learnAttempt(const QString &number, const QDateTime &now);
    // The SIP user name of an agent's supervision target, where a supervisor's leg goes.
    static QString supervisionUser(const QString &agent);
    // Whether the SIP user name is the supervision target of one of the world's agents: a leg
    // to it is the supervisor listening in, no call of anyone's day.
    bool isSupervisionTarget(const QString &sipUser) const;
    // A recorded outcome: the call's number gets it as its last outcome and its callback (or
    // none), and the user's connected calls count it unless nobody answered, or unless the
    // calls come from the SIP side (callsFromSignalling).
    void recordOutcome(Call &call, const QJsonObject &outcome);
    // A call the user placed or was offered: one call more in the day's figures (and in the
    // calls progress of its targets) that the world gives as numbers.
    void learnPlacedCall(User &user);
    // A call of the user that connected and has ended, as the SIP side saw it: one connected
    // call more and its talk time added, in the figures the world gives as numbers.
    void learnConnectedCall(User &user, qint64 talkSeconds);
    // The day's calls, connected calls and talk time all come from the SIP side
    // (PlatformSim::Options::sipLogFile), not from what the phone asks or records: one source,
    // so that no call counts as connected without counting as a call.
    bool callsFromSignalling = false;

    // Replaces the whole world with the one described (see sim/README.md). On failure the
    // world is left unchanged and `error` says why.
    bool load(const QJsonObject &world, QString *error);
    // The small call centre of the demo.
    static QJsonObject demoJson();
};

} // namespace sim
