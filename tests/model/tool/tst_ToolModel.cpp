/*
 * Checks the ToolModel helpers against a real core: single and group calls, previews of chat
 * contents, account look-ups, codec updates and loading, the user agent, presence and audio
 * devices. One core serves the whole class, and calls that drive it go through inSdk, which runs a
 * lambda on the SDK side and hands its result back to the test body. Simulated parties keep the
 * INVITEs they receive, so a test can compare what it asked for with what reached the wire. Since
 * the core, its config and the blocking flag outlive each slot and each data row, cleanup undoes
 * the state that would stop the next call; the codec tests empty their shared folder themselves.
 */
#include "app/App.h"
#include "tool/predial/PreDialGate.h"
#include "model/core/CoreModel.h"
#include "model/tool/CodecDigestList.h"
#include "model/tool/ToolModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/paths/Paths.h"
#include "tests/support/AppProgram.h"

#include "sdk/TestControl.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

#include <dlfcn.h>

using namespace Qt::StringLiterals;
using tavrel::MediaDirection;
using tavrel::MediaEncryption;
using Presence = TavrelEnums::Presence;

// Makes the SDK enums known to Qt's meta-type system, through which addColumn and QFETCH carry the
// encryption and direction columns. The macro specialises a Qt template, so it stands outside the
// anonymous namespace.
Q_DECLARE_METATYPE(tavrel::MediaEncryption)
Q_DECLARE_METATYPE(tavrel::MediaDirection)

namespace {

const char kPartyDomain[] = "sip.example.org";

// Gives 64 lowercase hex characters, the form in which the digest tables are filled. A file that
// cannot be opened gives an empty string rather than the digest of empty content, so the caller
// can tell the two apart.
QString sha256Of(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

// Whether the process maps a sealed in-memory copy named after the library: the loader maps
// the bytes that were checked, never the file on disk by its name.
bool isLoaded(const QString &path) {
    // A library loaded from a memfd has no path on disk, so the process's own memory map is where
    // it can be seen.
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // The kernel lists a memfd as deleted because no directory entry points to it: for libgood.so
    // the mapping ends in "/memfd:libgood.so (deleted)". The folder part of the path plays no role
    // in the match.
    const QByteArray copy = "/memfd:" + QFile::encodeName(QFileInfo(path).fileName()) + " (deleted)";
    // The whole file is read before splitting because files under /proc report a size of 0, which
    // would end a loop on atEnd() at once. Each line opens with addresses and flags, hence the
    // comparison of its end.
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.endsWith(copy))
            return true;
    return false;
}

// Whether the loader holds the file itself, by its name on disk (without loading it).
bool isLoadedFromDisk(const QString &path) {
    // RTLD_NOLOAD makes this a question, not a load: a handle comes back if the library is already
    // resident under that path, otherwise null.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    // A successful dlopen takes a reference even with RTLD_NOLOAD. Giving it back keeps the query
    // from holding the library in memory.
    dlclose(handle);
    return true;
}

} // namespace

// The SDK helpers over the real core owner in the application's SDK thread, with the alice
// line registered on the simulated network and remote parties at sip.example.org.
class TestToolModel : public QObject, private CoreModelFixture {
    Q_OBJECT

private:

    // The index follows the order of the proxy sections in the start configuration: 0 is alice, 1
    // is carol. std::advance checks no bounds, so the index must be below the number of accounts.
    // Some callers are already inside an inSdk lambda, so this relies on inSdk being nestable.
    std::shared_ptr<tavrel::Account> account(int index) {
        return inSdk([&] {
            auto list = m_core->getAccountList();
            auto it = list.begin();
            std::advance(it, index);
            return *it;
        });
    }

    // With the flag set, createCall and createGroupCall both refuse with the "no longer supported"
    // text. The flag belongs to App and not to the core, so restarting or reconfiguring the core
    // would not clear it; cleanup does.
    void setBlocked(bool blocked) { App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = blocked; }

    // The one call placed since the last cleanup.
    std::shared_ptr<tavrel::Call> placedCall() {
        // Gives null when the core holds no call, so the result must be verified before its
        // parameters are read. Taking the last entry is enough because cleanup waits for an empty
        // list.
        return inSdk([&] { return m_core->getCalls().empty() ? nullptr : m_core->getCalls().back(); });
    }

    std::shared_ptr<tavrel::SimulatedCallParty> party(const std::string &user) {
        return inSdk([&] { return tavrel::TestControl::party(m_core, user, kPartyDomain); });
    }

    // The INVITEs a party received; the network delivers them at the next iterate.
    std::vector<tavrel::SipMessage> invitesOf(const std::shared_ptr<tavrel::SimulatedCallParty> &p) {
        // The lambda returns by value, so the test gets its own copy of the messages and can read
        // it while the core goes on iterating.
        return inSdk([&] { return p->invites(); });
    }

    // The tests append file names straight to this path, so it has to end with a separator.
    QString codecsDir() { return Paths::getCodecsDirPath(); }

    // A failed QVERIFY in here leaves this helper and not the calling test, which goes on with the
    // failure recorded. The QFile destructor closes the file, so the content can be read by others
    // once the helper returns.
    void writeFile(const QString &path, const QByteArray &content) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Each codec test begins with this, since the folder is shared between them and cleanup does
    // not touch it. Subfolders are left in place.
    void clearCodecsDir() {
        QDir dir(codecsDir());
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            QVERIFY(dir.remove(name));
    }

private slots:
    // The application version is set before the core starts, and userAgent expects this same 6.3.0
    // in its text.
    void initTestCase() {
        QCoreApplication::setApplicationVersion(u"6.3.0"_s);
        // alice is the default account and registers. carol has reg_sendregister=0 and so stays
        // unregistered, which failures uses for its "unregistered" situation. The section names
        // proxy_0 and proxy_1 are the ones lookUps expects back.
        QVERIFY(startCoreModel(u"ruruapp"_s, "[sip]\ndefault_proxy=0\n"
                   "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                   "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                   "[proxy_1]\nreg_identity=sip:carol@example.org\n"
                   "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=0\n"
                   "[ui]\nrc_version=10\n"));
        // Registration completes some iterations after the start. Without this wait the first call
        // could be refused as "Not connected".
        QTRY_COMPARE(inSdk([&] { return account(0)->getState(); }), tavrel::RegistrationState::Ok);
    }

    void cleanupTestCase() { stopCoreModel(); }

    // Runs after each data row as well as after each plain test, so a row may change the default
    // account, the network or the two ui settings and leave them so.
    void cleanup() {
        setBlocked(false);
        inSdk([&] {
            m_core->terminateAllCalls();
            // The conference is null unless a test created one, as createConferenceLocally and the
            // group calls do.
            if (auto conference = m_core->getConference())
                conference->terminate();
            m_core->setNetworkReachable(true);
            // The front of the list is alice. The failure tests replace her with carol or with no
            // account at all.
            m_core->setDefaultAccount(m_core->getAccountList().front());
            m_core->getConfig()->setInt("ui", "hide_my_number", 0);
            m_core->getConfig()->setInt("ui", "do_not_disturb", 0);
        });
        // Calls end over further iterations, so the list is polled. placedCall and the tests that
        // expect a count of 0 depend on starting from an empty list.
        QTRY_VERIFY(inSdk([&] { return m_core->getCalls().empty(); }));
        // A network that came back registers the line again before the next test calls.
        QTRY_COMPARE(inSdk([&] { return account(0)->getState(); }), tavrel::RegistrationState::Ok);
    }

    // --- Placing calls

    void createCallOptions_data() {
        // options is what the single call asks for, hideSetting the stored hide_my_number it
        // competes with. The columns from mic onward are expected results; an empty privacy means
        // that no Privacy header is sent.
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<int>("hideSetting");
        QTest::addColumn<MediaEncryption>("asked");
        QTest::addColumn<bool>("mic");
        QTest::addColumn<bool>("video");
        QTest::addColumn<MediaDirection>("videoDirection");
        QTest::addColumn<MediaEncryption>("encryption");
        QTest::addColumn<QString>("privacy");

        const QVariantMap none;
        // Asking for None leaves the choice to the core, whose own setting gives SRTP here. Video
        // is off, yet its direction still reads RecvOnly; it becomes SendRecv in the row that
        // turns local video on.
        QTest::newRow("defaults") << none << 0 << MediaEncryption::None << true << false << MediaDirection::RecvOnly
                                  << MediaEncryption::SRTP << QString();
        QTest::newRow("video on, mic off")
            << QVariantMap{{u"localVideoEnabled"_s, true}, {u"microEnabled"_s, false}} << 0 << MediaEncryption::None
            << false << true << MediaDirection::SendRecv << MediaEncryption::SRTP << QString();
        QTest::newRow("asked encryption wins over the core's")
            << none << 0 << MediaEncryption::ZRTP << true << false << MediaDirection::RecvOnly << MediaEncryption::ZRTP
            << QString();
        // This row and the next set the option against the stored setting in both directions, so
        // the option is shown to win whether it hides or reveals the number.
        QTest::newRow("hide asked, setting off") << QVariantMap{{u"hideMyNumber"_s, true}} << 0 << MediaEncryption::None
                                                 << true << false << MediaDirection::RecvOnly << MediaEncryption::SRTP
                                                 << u"id"_s;
        QTest::newRow("hide refused, setting on")
            << QVariantMap{{u"hideMyNumber"_s, false}} << 1 << MediaEncryption::None << true << false
            << MediaDirection::RecvOnly << MediaEncryption::SRTP << QString();
        // The option counts only as a real boolean. A QVariant holding the text "true" is passed
        // over, and the setting 1 then decides, which gives "id".
        QTest::newRow("hide as text is ignored, setting on")
            << QVariantMap{{u"hideMyNumber"_s, u"true"_s}} << 1 << MediaEncryption::None << true << false
            << MediaDirection::RecvOnly << MediaEncryption::SRTP << u"id"_s;
        // Reading the text as true would also give "id" in the row above. With the setting at 0
        // the two readings differ: an ignored option leaves the number shown.
        QTest::newRow("hide as text is ignored, setting off")
            << QVariantMap{{u"hideMyNumber"_s, u"true"_s}} << 0 << MediaEncryption::None << true << false
            << MediaDirection::RecvOnly << MediaEncryption::SRTP << QString();
        QTest::newRow("setting on alone hides") << none << 1 << MediaEncryption::None << true << false
                                                << MediaDirection::RecvOnly << MediaEncryption::SRTP << u"id"_s;
    }

    // What the options ask reaches the call's parameters, and hiding reaches the wire as
    // "Privacy: id" on the INVITE the remote party receives.
    void createCallOptions() {
        QFETCH(QVariantMap, options);
        QFETCH(int, hideSetting);
        QFETCH(MediaEncryption, asked);
        QFETCH(bool, mic);
        QFETCH(bool, video);
        QFETCH(MediaDirection, videoDirection);
        QFETCH(MediaEncryption, encryption);
        QFETCH(QString, privacy);

        auto bob = party("bob");
        inSdk([&] { m_core->getConfig()->setInt("ui", "hide_my_number", hideSetting); });
        // The party keeps the INVITEs of earlier rows, so the test notes the count first and later
        // waits for it to grow, instead of waiting for a list that is not empty.
        const size_t before = inSdk([&] { return bob->invites().size(); });
        // Starting from a non-empty text shows that a successful createCall clears the error; an
        // untouched string would fail the comparison below.
        QString error = u"stale"_s;
        const bool placed = inSdk([&] {
            return ToolModel::createCall(u"sip:bob@sip.example.org"_s, options, QString(), {}, asked, &error);
        });
        QVERIFY(placed);
        QCOMPARE(error, QString());

        const auto call = placedCall();
        QVERIFY(call);
        const auto params = inSdk([&] { return call->getParams(); });
        QCOMPARE(params->micEnabled(), mic);
        QCOMPARE(params->videoEnabled(), video);
        // The camera follows the same localVideoEnabled option as video, so one expected column
        // serves both.
        QCOMPARE(params->cameraEnabled(), video);
        QCOMPARE(params->getVideoDirection(), videoDirection);
        QCOMPARE(params->getMediaEncryption(), encryption);
        QCOMPARE(params->getAccount(), account(0));

        // createCall returns before the INVITE is delivered, so the party's list has to be polled.
        QTRY_VERIFY(inSdk([&] { return bob->invites().size(); }) > before);
        const auto invite = inSdk([&] { return bob->invites().back(); });
        QCOMPARE(QString::fromStdString(invite.header("Privacy")), privacy);
        // A missing header and one with an empty value both read as an empty string. The count
        // tells them apart and also catches a header sent twice.
        QCOMPARE(invite.headers("Privacy").size(), privacy.isEmpty() ? size_t(0) : size_t(1));
        // Hiding works through the Privacy header alone: From still names alice, even in the rows
        // that hide the number.
        QVERIFY(QString::fromStdString(invite.header("From")).contains(u"alice"_s));
    }

    // Caller headers reach the INVITE, except the ones that carry or govern the identity.
    void customHeadersDropIdentity() {
        auto dave = party("dave");
        // The refused names come in awkward spellings on purpose: with spaces around, in lower
        // case, and as "f", the compact SIP form of From. A filter that compared names exactly
        // would let these through.
        const QHash<QString, QString> headers{{u"X-Account"_s, u"42"_s},
                                              {u" P-Asserted-Identity "_s, u"<sip:boss@example.org>"_s},
                                              {u"remote-party-id"_s, u"<sip:boss@example.org>"_s},
                                              {u"Privacy"_s, u"none"_s},
                                              {u"f"_s, u"<sip:boss@example.org>"_s}};
        QVERIFY(inSdk([&] {
            return ToolModel::createCall(u"sip:dave@sip.example.org"_s, {}, QString(), headers, MediaEncryption::None,
                                         nullptr);
        }));
        QTRY_VERIFY(!invitesOf(dave).empty());
        const auto invites = invitesOf(dave);
        // This refers into the local vector, so the copy has to be held in a variable of its own
        // for as long as the header checks run.
        const auto &invite = invites.back();
        QCOMPARE(invite.header("X-Account"), std::string("42"));
        QVERIFY(invite.header("P-Asserted-Identity").empty());
        QVERIFY(invite.header("Remote-Party-ID").empty());
        // No hiding is asked for in this call, so a Privacy header here could come only from the
        // caller's "none".
        QVERIFY(invite.header("Privacy").empty());
        QVERIFY(QString::fromStdString(invite.header("From")).contains(u"alice"_s));
    }

    // The user parts are percent-encoded, and the cleaning works on the decoded form.
    // "..%2F..%2Fetc%2Fpasswd" becomes "../../etc/passwd", then loses its slashes and keeps its
    // dots: "....etcpasswd". Hyphens and underscores go too; the file name uses both as
    // separators.
    void recordFile_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("namePart");
        QTest::newRow("hyphen and underscore go") << u"al-ice_x"_s << u"alicex"_s;
        QTest::newRow("parent folders stay inside") << u"..%2F..%2Fetc%2Fpasswd"_s << u"....etcpasswd"_s;
        QTest::newRow("backslashes") << u"..%5C..%5Cx"_s << u"....x"_s;
        QTest::newRow("control characters") << u"ev%0Ail%09%00x"_s << u"evilx"_s;
    }

    // The recording goes to the captures folder under the date and the cleaned user part,
    // whatever the dialled user part holds.
    void recordFile() {
        QFETCH(QString, user);
        QFETCH(QString, namePart);
        // One arg() call is enough and must stay the only one: a second one chained on the result
        // would take the "%2" of an inserted "%2F" for a placeholder.
        const QString target = u"sip:%1@sip.example.org"_s.arg(user);
        // Parsing is checked on its own first, so a target the SDK cannot read fails here with its
        // text instead of showing up as an empty file name.
        const auto parsed = inSdk([&] { return ToolModel::interpretUrl(target); });
        QVERIFY2(parsed, qPrintable(target));
        // Read at once: a call to nobody may end at the next iterate.
        const QString file = QString::fromStdString(inSdk([&] {
            const bool placed = ToolModel::createCall(target);
            const auto calls = m_core->getCalls();
            return placed && !calls.empty() ? calls.back()->getParams()->getRecordFile() : std::string();
        }));
        QVERIFY(!file.isEmpty());
        const QFileInfo info(file);
        // The folder of the result must be the captures folder itself. A slash surviving in the
        // user part would add a level or climb out of it, and this comparison would fail.
        QCOMPARE(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(Paths::getCapturesDirPath()));
        QCOMPARE(QDir::cleanPath(file), QDir::cleanPath(Paths::getCapturesDirPath() + info.fileName()));
        // Matches names such as 2027-01-01_10-00-00_evilx_.mkv. The name part is escaped because
        // the dots in "....x" would otherwise match any character, and the anchors leave no room
        // for leftovers at either end.
        const QRegularExpression pattern(u"^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_%1_\\.mkv$"_s.arg(
            QRegularExpression::escape(namePart)));
        QVERIFY2(pattern.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
    }

    // An empty situation means that nothing is prepared and the target itself is at fault. With
    // isSipAddress false the target is taken as a dialled number, so bob's address, which holds no
    // digits, fails.
    void failures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("isSipAddress");
        QTest::addColumn<QString>("text");
        const QString bob = u"sip:bob@sip.example.org"_s;
        const QString unsupported = u"This version is no longer supported, update to continue"_s;
        QTest::newRow("new calls blocked") << u"blocked"_s << bob << true << unsupported;
        QTest::newRow("network unreachable") << u"offline"_s << bob << true << u"Not connected"_s;
        QTest::newRow("no default account") << u"no account"_s << bob << true << u"Not connected"_s;
        QTest::newRow("default account not registered") << u"unregistered"_s << bob << true << u"Not connected"_s;
        QTest::newRow("number without digits") << QString() << bob << false << u"Call failed"_s;
        QTest::newRow("empty address") << QString() << QString() << true << u"Call failed"_s;
    }

    // Each failure gives its text, places no call and leaves a null error text alone.
    void failures() {
        QFETCH(QString, situation);
        QFETCH(QString, target);
        QFETCH(bool, isSipAddress);
        QFETCH(QString, text);
        // The blocking flag is App's and is set directly; the other situations change the core and
        // go through inSdk.
        if (situation == u"blocked"_s)
            setBlocked(true);
        inSdk([&] {
            if (situation == u"offline"_s)
                m_core->setNetworkReachable(false);
            if (situation == u"no account"_s)
                m_core->setDefaultAccount(nullptr);
            // The back of the list is carol, who sends no registration: an account is set, but it
            // is not registered.
            if (situation == u"unregistered"_s)
                m_core->setDefaultAccount(m_core->getAccountList().back());
        });
        LogCapture logs;
        QString error = u"stale"_s;
        // The same call is made twice, first with an error text to fill and then with a null
        // pointer, which must be accepted and still give a refusal.
        QVERIFY(!inSdk([&] {
            return ToolModel::createCall(target, {}, QString(), {}, MediaEncryption::None, &error, isSipAddress);
        }));
        QCOMPARE(error, text);
        QVERIFY(!inSdk([&] {
            return ToolModel::createCall(target, {}, QString(), {}, MediaEncryption::None, nullptr, isSipAddress);
        }));
        QCOMPARE(inSdk([&] { return m_core->getCallsNb(); }), 0);
        // Both attempts run under one LogCapture, so an uninterpretable address is logged twice,
        // once for each. The situations that give other texts do not log it.
        QCOMPARE(logs.count(QtInfoMsg, u"[ToolModel] The calling address is not interpretable"_s),
                 text == u"Call failed"_s ? 2 : 0);
    }

    // A dialled number goes out only on the pre-dial gate's allow, and is then called as the
    // SDK reads its digits, at the line's domain; one the gate cannot place is refused.
    void dialledNumber() {
        // The number gets its cache entry before the call is tried, because createCall asks the
        // gate and gives its answer in the same call.
        App::getInstance()->preDialGate()->cache()->store(u"+12125550134"_s, "{}", {});
        // The checks sit inside the lambda because they read live SDK objects. A failing one
        // returns from the lambda, which here is also the end of the test.
        inSdk([&] {
            tavrel::TestControl::party(m_core, "+12125550134", "example.org"); // rings until the cleanup
            QString error;
            // "0301234" carries no country code and neither account sets a country, so the gate
            // cannot place it. The text tells the user what to do, and no call is left behind.
            QVERIFY(!ToolModel::createCall(u"0301234"_s, {}, QString(), {}, MediaEncryption::None, &error, false));
            QCOMPARE(error, u"Dial it with its country code, or set the line's country."_s);
            QCOMPARE(m_core->getCallsNb(), 0);
            QVERIFY(ToolModel::createCall(u"+12125550134"_s, {}, QString(), {}, MediaEncryption::None, nullptr, false));
            QCOMPARE(m_core->getCallsNb(), 1);
            const auto call = m_core->getCalls().back();
            // The domain comes from alice's line, example.org, and not from the parties' domain.
            // For that reason the party above is made directly and not through party().
            QCOMPARE(call->getRemoteAddress()->asStringUriOnly(), std::string("sip:+12125550134@example.org"));
            // The look-up returns the very same call object, and null for a number that differs
            // only in its last two digits.
            QCOMPARE(ToolModel::getCallByRemoteAddress(u"sip:+12125550134@example.org"_s), call);
            QVERIFY(!ToolModel::getCallByRemoteAddress(u"sip:+12125550199@example.org"_s));
        });
    }

    // Do-not-disturb turns the call-tone indications on before the call goes out.
    void dndTurnsToneIndicationsOn() {
        // The indications are switched off first, so finding them on after the call shows that
        // createCall did it and not a default.
        inSdk([&] {
            m_core->enableCallToneIndications(false);
            m_core->getConfig()->setInt("ui", "do_not_disturb", 1);
        });
        QVERIFY(inSdk([&] { return ToolModel::createCall(u"sip:bob@sip.example.org"_s); }));
        QVERIFY(inSdk([&] { return m_core->callToneIndicationsEnabled(); }));
    }

    // --- Previews of chat contents

    // The first non-empty text wins, then a voice recording's length, then a meeting's label
    // (new, changed or cancelled); files are named in order when nothing else speaks. A
    // calendar content with no event says nothing.
    void messageFromContent_data() {
        QTest::addColumn<QStringList>("contents"); // kind:value; kinds text, voice (ms), file (name), ical (body)
        QTest::addColumn<QString>("preview");
        // A whole calendar around the event's own lines, as a peer sends it.
        auto ical = [](const QString &method, const QString &lines) {
            return u"ical:BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"_s + method
                   + u"BEGIN:VEVENT\r\nUID:r1\r\nDTSTART:20270101T100000Z\r\nDTEND:20270101T110000Z\r\n"_s + lines
                   + u"END:VEVENT\r\nEND:VCALENDAR\r\n"_s;
        };
        const QString invite = ical(u"METHOD:REQUEST\r\n"_s, u"SUMMARY:Review\r\nSEQUENCE:0\r\n"_s);
        QTest::newRow("text") << QStringList{u"text:hello"_s} << u"hello"_s;
        QTest::newRow("empty text, then text") << QStringList{u"text:"_s, u"text:second"_s} << u"second"_s;
        // The duration is in milliseconds: 65000 is 65 seconds, shown as 01:05.
        QTest::newRow("voice") << QStringList{u"voice:65000"_s} << u"Voice recording (01:05)"_s;
        QTest::newRow("files joined") << QStringList{u"file:a.pdf"_s, u"file:b.png"_s} << u"a.pdf, b.png"_s;
        QTest::newRow("file, then text") << QStringList{u"file:a.pdf"_s, u"text:see this"_s} << u"see this"_s;
        QTest::newRow("invitation") << QStringList{invite} << u"Meeting invitation"_s;
        // iCalendar folds long lines with a line break and a space. Joined again, "SEQ" and
        // "UENCE:2" read SEQUENCE:2, and a sequence above 0 makes this a modification even with no
        // method given.
        QTest::newRow("modification, folded line")
            << QStringList{ical(QString(), u"SEQ\r\n UENCE:2\r\n"_s)} << u"Meeting modification"_s;
        // SEQUENCE:3 alone would read as a modification; the CANCEL method takes precedence.
        QTest::newRow("cancellation") << QStringList{ical(u"METHOD:CANCEL\r\n"_s, u"SEQUENCE:3\r\n"_s)}
                                      << u"Meeting cancellation"_s;
        QTest::newRow("calendar without event, then file")
            << QStringList{u"ical:BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"_s, u"file:a.pdf"_s} << u"a.pdf"_s;
        // An organizer with a web address makes the whole invitation count as saying nothing, so
        // the preview falls back to the file name.
        QTest::newRow("refused invitation (web organizer), then file")
            << QStringList{ical(u"METHOD:REQUEST\r\n"_s, u"ORGANIZER:http://evil.example.org/\r\n"_s), u"file:a.pdf"_s}
            << u"a.pdf"_s;
        QTest::newRow("nothing") << QStringList{} << QString();
        // multi: parts t=text, f=file name, separated by |.
        QTest::newRow("multipart with a file and a text") << QStringList{u"multi:f=a.pdf|t=see this"_s} << u"see this"_s;
        // What a multipart says counts as a text, even when it is made of file names: "a.pdf,
        // b.png" wins over the plain file x.pdf standing before it.
        QTest::newRow("file, then multipart of files")
            << QStringList{u"file:x.pdf"_s, u"multi:f=a.pdf|f=b.png"_s} << u"a.pdf, b.png"_s;
        // A multipart whose only part is an empty text has nothing to say, and the search moves on
        // to the next content.
        QTest::newRow("multipart saying nothing, then file") << QStringList{u"multi:t="_s, u"file:c.pdf"_s} << u"c.pdf"_s;
    }
    void messageFromContent() {
        QFETCH(QStringList, contents);
        QFETCH(QString, preview);
        std::list<std::shared_ptr<tavrel::Content>> list;
        for (const QString &entry : contents) {
            // The value is everything after the first colon, so the colons inside a calendar body
            // stay in it.
            const QString kind = entry.section(u':', 0, 0), value = entry.section(u':', 1);
            auto content = std::make_shared<tavrel::Content>();
            if (kind == u"multi"_s) {
                content->setType("multipart");
                content->setSubtype("mixed");
                for (const QString &spec : value.split(u'|')) {
                    auto part = std::make_shared<tavrel::Content>();
                    // Each part of a multipart starts with a two-character mark, which mid(2) cuts
                    // off. "t=" alone leaves an empty text.
                    if (spec.startsWith(u"t="_s)) {
                        part->setType("text");
                        part->setSubtype("plain");
                        part->setUtf8Text(spec.mid(2).toStdString());
                    } else {
                        part->setType("application");
                        part->setFileTransfer(true);
                        part->setName(spec.mid(2).toStdString());
                    }
                    content->addPart(part);
                }
            } else if (kind == u"text"_s || kind == u"ical"_s) {
                content->setType("text");
                content->setSubtype(kind == u"text"_s ? "plain" : "calendar");
                content->setUtf8Text(value.toStdString());
            } else {
                // Voice recordings and files are built alike and differ by the recording flag and
                // the duration. A recording gets its number as a name too, so the expected "Voice
                // recording (01:05)" also shows that the name is not used.
                content->setType("audio");
                content->setFileTransfer(true);
                content->setName(value.toStdString());
                content->setVoiceRecording(kind == u"voice"_s);
                if (kind == u"voice"_s)
                    content->setFileDuration(value.toInt());
            }
            list.push_back(content);
        }
        QCOMPARE(inSdk([&] { return ToolModel::getMessageFromContent(list); }), preview);
        // One content alone follows the same tests (an empty text says nothing).
        if (list.size() == 1)
            QCOMPARE(inSdk([&] { return ToolModel::getMessageFromContent(list.front()); }), preview);
    }

    // --- Conferences and group calls

    void createConferenceLocally() {
        const auto conference = inSdk([&] { return ToolModel::createConference(u"Team"_s, nullptr, true, false); });
        QVERIFY(conference);
        const auto params = inSdk([&] { return conference->getCurrentParams(); });
        // Having no factory address marks a conference hosted by this core and not by a conference
        // server.
        QVERIFY(!params->getConferenceFactoryAddress());
        QCOMPARE(params->getSubject(), std::string("Team"));
        QVERIFY(!params->videoEnabled());
        // Asked for with chat, but a conference hosted here has no room: its parameters say so.
        QVERIFY(!params->chatEnabled());
        QCOMPARE(params->getSecurityLevel(), tavrel::Conference::SecurityLevel::PointToPoint);
        QCOMPARE(params->getAccount(), account(0));
    }

    // One unparsable participant among three: the other two are invited.
    void groupCallInvitesParsableParticipants() {
        auto erin = party("erin");
        auto frank = party("frank");
        LogCapture logs;
        QString error = u"stale"_s;
        QVERIFY(inSdk([&] {
            // The unreadable participant stands in the middle, so the loop has to go on past it to
            // reach frank.
            return ToolModel::createGroupCall(
                u"Sync"_s, {u"sip:erin@sip.example.org"_s, QString(), u"sip:frank@sip.example.org"_s}, &error);
        }));
        // On success createGroupCall leaves the error text as it was, unlike createCall, which
        // clears it. A caller that reuses a string must not take its content as a sign of failure.
        QCOMPARE(error, u"stale"_s);
        QTRY_VERIFY(!invitesOf(erin).empty());
        QTRY_VERIFY(!invitesOf(frank).empty());
        QCOMPARE(logs.count(QtWarningMsg, u"[ToolModel] Unable to interpret participant address"_s), 1);
        const auto invite = inSdk([&] { return erin->invites().back(); });
        QVERIFY(!invite.header("From").empty());
    }

    void groupCallFailures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("text");
        QTest::newRow("blocked") << u"blocked"_s << u"This version is no longer supported, update to continue"_s;
        // The expected text goes through ToolModel's own tr, so the row holds whichever
        // translation is loaded.
        QTest::newRow("no default account") << u"no account"_s << ToolModel::tr("group_call_error_no_account");
    }

    void groupCallFailures() {
        QFETCH(QString, situation);
        QFETCH(QString, text);
        if (situation == u"blocked"_s)
            setBlocked(true);
        else
            inSdk([&] { m_core->setDefaultAccount(nullptr); });
        QString error;
        QVERIFY(!inSdk([&] { return ToolModel::createGroupCall(u"x"_s, {u"sip:erin@sip.example.org"_s}, &error); }));
        QCOMPARE(error, text);
        // A refused group call must leave no conference behind, since one would still be there for
        // the next caller.
        QVERIFY(!inSdk([&] { return m_core->getConference(); }));
    }

    // --- Look-ups

    void lookUps() {
        inSdk([&] {
            const auto alice = account(0);
            const auto carol = account(1);
            // With text, findAccount goes by the account's identity address. Neither bob's address
            // nor an empty text falls back to the default account.
            QCOMPARE(ToolModel::findAccount(u"sip:alice@example.org"_s), alice);
            QCOMPARE(ToolModel::findAccount(u"sip:carol@example.org"_s), carol);
            QVERIFY(!ToolModel::findAccount(u"sip:bob@sip.example.org"_s));
            QVERIFY(!ToolModel::findAccount(QString()));
            // The null is given its type to choose the overload that takes an address.
            QVERIFY(!ToolModel::findAccount(std::shared_ptr<const tavrel::Address>()));

            QCOMPARE(ToolModel::configAccountSection(alice), std::string("proxy_0"));
            QCOMPARE(ToolModel::configAccountSection(carol), std::string("proxy_1"));
            // A null account gives the plain name "account" instead of a numbered section.
            QCOMPARE(ToolModel::configAccountSection(nullptr), std::string("account"));

            // With a default account: its contact address.
            const auto contact = alice->getContactAddress();
            // The contact has to exist before it is turned into text. It is read while alice is
            // registered and still the default account, and its text is used again after the
            // default is gone.
            QVERIFY(contact);
            const QString contactText = QString::fromStdString(contact->asStringUriOnly());
            QVERIFY(ToolModel::isMe(contact));
            QVERIFY(ToolModel::isMe(contactText));
            QVERIFY(ToolModel::isLocal(contactText));
            QVERIFY(!ToolModel::isMe(u"sip:bob@sip.example.org"_s));
            QVERIFY(!ToolModel::isMe(std::shared_ptr<const tavrel::Address>()));

            // Without one: identity addresses for the address form, contact addresses for the
            // text form; isLocal is false whatever the address.
            m_core->setDefaultAccount(nullptr);
            QVERIFY(ToolModel::isMe(carol->getParams()->getIdentityAddress()));
            // The same identity that is recognised as an address is not recognised as text,
            // because the text form compares contact addresses.
            QVERIFY(!ToolModel::isMe(u"sip:carol@example.org"_s));
            QVERIFY(ToolModel::isMe(contactText));
            QVERIFY(!ToolModel::isLocal(contactText));
            QVERIFY(!ToolModel::isMe(u""_s));
        });
    }

    void displayName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The signalled display name never names the party; the number does.
        QTest::newRow("number with signalled name") << u"\"Boss\" <sip:+4930123456@example.org>"_s;
        QTest::newRow("name only") << u"sip:bob@example.org"_s;
        QTest::newRow("no address") << u"@@"_s;
    }

    // The shown name is the presentation's primary text for the same inputs.
    void displayName() {
        // "@@" does not parse, so the raw text stands in for the URI and the signalled name stays
        // empty; the formatter then gets the same inputs that getDisplayName has to work out by
        // itself.
        QFETCH(QString, text);
        const auto parsed = inSdk([&] { return ToolModel::interpretUrl(text); });
        const QString uri = parsed ? QString::fromStdString(parsed->asStringUriOnly()) : text;
        const QString signalled = parsed ? QString::fromStdString(parsed->getDisplayName()) : QString();
        const QString expected = RemotePartyFormatter::presentParty(uri, QString(), signalled, QString(), QString())
                                     .primaryText;
        QCOMPARE(inSdk([&] { return ToolModel::getDisplayName(text); }), expected);
        // Text that did not parse has no address object, so the overload for addresses is left out
        // for it.
        if (parsed)
            QCOMPARE(inSdk([&] { return ToolModel::getDisplayName(std::shared_ptr<const tavrel::Address>(parsed)); }),
                     expected);
    }

    // --- Codecs

    // A staged update replaces its library only when its digest is listed for the library's
    // name; a refused one goes and the installed library stays. Other names are left alone.
    void updateCodecs() {
        clearCodecsDir();
        const QString dir = codecsDir();
        // A staged file is named after its library plus ".in". The files cover a listed update
        // (libx), a listed one with no installed library (liby), a digest that differs (libv), a
        // name not in the list (libu), and names that are not staged libraries: libz.in lacks
        // ".so", libw.so.IN has the wrong case, libx.txt is neither.
        writeFile(dir + u"libx.so"_s, "old");
        writeFile(dir + u"libx.so.in"_s, "new");
        writeFile(dir + u"liby.so.in"_s, "lone");
        writeFile(dir + u"libv.so"_s, "kept");
        writeFile(dir + u"libv.so.in"_s, "tampered");
        writeFile(dir + u"libu.so"_s, "kept too");
        writeFile(dir + u"libu.so.in"_s, "unlisted");
        writeFile(dir + u"libz.in"_s, "z");
        writeFile(dir + u"libw.so.IN"_s, "w");
        writeFile(dir + u"libx.txt"_s, "notes");
        const auto digestOf = [](const QByteArray &bytes) {
            return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        };
        // The keys are the installed names, without ".in". libv is listed with the digest of
        // "published" while "tampered" lies staged, which gives the mismatch; libu is absent
        // altogether.
        const CodecDigestList trusted(CodecDigestList::Table{
            {u"libx.so"_s, {digestOf("new")}},
            {u"liby.so"_s, {digestOf("lone")}},
            {u"libv.so"_s, {digestOf("published")}},
        });
        LogCapture logs;
        inSdk([&] { ToolModel::updateCodecs(trusted); });
        QStringList names = QDir(dir).entryList(QDir::Files);
        // Sorted here because the list is compared in order, and QDir's own sorting need not match
        // that of QStringList.
        names.sort();
        // No ".so.in" file is left, whether accepted or refused. liby.so is new, and the two names
        // that merely look staged are still there.
        QCOMPARE(names, (QStringList{u"libu.so"_s, u"libv.so"_s, u"libw.so.IN"_s, u"libx.so"_s, u"libx.txt"_s,
                                     u"liby.so"_s, u"libz.in"_s}));
        const auto contentOf = [&](const QString &name) {
            // A file that cannot be opened reads as empty, which equals none of the contents
            // expected below.
            QFile file(dir + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QCOMPARE(contentOf(u"libx.so"_s), QByteArray("new"));
        QCOMPARE(contentOf(u"liby.so"_s), QByteArray("lone"));
        QCOMPARE(contentOf(u"libv.so"_s), QByteArray("kept"));
        QCOMPARE(contentOf(u"libu.so"_s), QByteArray("kept too"));
        // The two refusals are worded differently: libv has an entry that does not match, libu has
        // none.
        QCOMPARE(logs.count(QtWarningMsg, u"Refused staged codec `libv.so`: digest does not match"_s), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"Refused staged codec `libu.so`: no known digest"_s), 1);
    }

    // Only a library whose digest the shipped list holds for its name is loaded; the others
    // are refused with a warning, and the plug-in reload runs in every case.
    void loadDownloadedCodecs() {
        clearCodecsDir();
        const QString dir = codecsDir();
        const QString source = QStringLiteral(RURU_TEST_CODEC_LIBRARY);
        const QString good = dir + u"libgood.so"_s;
        const QString bad = dir + u"libbad.so"_s;
        const QString missing = dir + u"libmissing.so"_s;
        // All three files hold the same bytes, so only the digest table can make the loader treat
        // them differently.
        for (const QString &copy : {good, bad, missing})
            QVERIFY(QFile::copy(source, copy));
        writeFile(dir + u"libgood.txt"_s, "installer notes");
        const QByteArray digest = sha256Of(source).toLatin1();
        QVERIFY(!digest.isEmpty());
        // libbad is listed with a value of the proper 64-character length, so it is refused for
        // being a different digest. libmissing is not in the table.
        const CodecDigestList trusted(CodecDigestList::Table{
            {u"libgood.so"_s, {digest}},
            {u"libbad.so"_s, {QByteArray(64, 'a')}},
        });

        // The counter runs on across tests, so it is read before the load and compared as a
        // difference of one.
        const int reloads = inSdk([&] { return tavrel::TestControl::pluginReloadCount(m_core); });
        LogCapture logs;
        inSdk([&] { ToolModel::loadDownloadedCodecs(trusted); });

        // The two checks belong together: the library is mapped from its in-memory copy, and the
        // loader does not know the file by its path.
        QVERIFY(isLoaded(good));
        QVERIFY(!isLoadedFromDisk(good));
        QVERIFY(!isLoaded(bad));
        QVERIFY(!isLoaded(missing));
        QCOMPARE(logs.count(QtInfoMsg, u"[ToolModel] Loaded `libgood.so` symbols…"_s), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"`libbad.so`"_s), 1);
        QCOMPARE(logs.count(QtWarningMsg, u"`libmissing.so`"_s), 1);
        // A file that is not a library is reported as information and not as a warning, and it
        // does not stop the run.
        QCOMPARE(logs.count(QtInfoMsg, u"[ToolModel] Found codec file `libgood.txt` that is not a library"_s), 1);
        QCOMPARE(logs.count(QtInfoMsg, u"Finished loading downloaded codecs."_s), 1);
        QCOMPARE(inSdk([&] { return tavrel::TestControl::pluginReloadCount(m_core); }), reloads + 1);
    }

    // The list shipped with the program holds no library of a test, and an empty folder still
    // ends with the plug-in reload.
    void shippedListRefusesUnknownLibraries() {
        clearCodecsDir();
        const QString copy = codecsDir() + u"libshipped.so"_s;
        QVERIFY(QFile::copy(QStringLiteral(RURU_TEST_CODEC_LIBRARY), copy));
        QCOMPARE(CodecDigestList::shipped().verify(copy), CodecDigestList::Verdict::Unlisted);
        // The copy is removed before loading, so the run below meets an empty folder. The final
        // message and the reload count then show that the last steps do not depend on finding a
        // library.
        QVERIFY(QFile::remove(copy));
        const int reloads = inSdk([&] { return tavrel::TestControl::pluginReloadCount(m_core); });
        LogCapture logs;
        inSdk([&] { ToolModel::loadDownloadedCodecs(); });
        QCOMPARE(logs.count(QtInfoMsg, u"Finished loading downloaded codecs."_s), 1);
        QCOMPARE(inSdk([&] { return tavrel::TestControl::pluginReloadCount(m_core); }), reloads + 1);
    }

    // --- User agent, presence, audio devices

    void userAgent_data() {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("written");
        // The apostrophe is dropped. The brackets get a backslash because the device name stands
        // inside a bracketed comment of the user agent, which a bare ")" would close early.
        QTest::newRow("apostrophe and brackets") << u"Agent's PC (2)"_s << u"Agents PC \\(2\\)"_s;
        // In plain characters, lab\desk becomes lab\\desk: the backslash is the escape sign itself
        // and has to be doubled.
        QTest::newRow("backslash doubled") << u"lab\\desk"_s << u"lab\\\\desk"_s;
    }

    void userAgent() {
        QFETCH(QString, deviceName);
        QFETCH(QString, written);
        const QString agent = inSdk([&] {
            auto config = m_core->getConfig();
            // computeUserAgent takes the device name from the config handed to it, so it is
            // written to that same object first.
            config->setString("ui", "device_name", deviceName.toStdString());
            return ToolModel::computeUserAgent(config);
        });
        // Spaces in the system's type turn into hyphens, while those in its version vanish. An
        // apostrophe is taken out of the result further down, in the same way as from the device
        // name.
        QString os = QSysInfo::productType().replace(u' ', u'-') + u'/' +
                           QSysInfo::productVersion().remove(u' ');
        // The three values go into one arg() call, which fills the places together, so a percent
        // sign inside a value is not taken for a placeholder.
        QCOMPARE(agent, u"RururarEzov-Desktop/6.3.0 (%1) %2 Qt/%3 SipSDK"_s.arg(written, os.remove(u'\''),
                                                                             QString::fromLatin1(qVersion())));
    }

    void presence_data() {
        QTest::addColumn<Presence>("presence");
        // The numbers are the integer values of the SDK's activity types, compared through a cast.
        QTest::addColumn<int>("activity"); // -1: none
        QTest::addColumn<QString>("description");
        QTest::newRow("online") << Presence::Online << -1 << QString();
        QTest::newRow("busy") << Presence::Busy << 3 << u"busy"_s;
        QTest::newRow("dnd") << Presence::DoNotDisturb << 12 << u"dnd"_s;
        QTest::newRow("offline") << Presence::Offline << 14 << u"offline"_s;
        QTest::newRow("away") << Presence::Away << 1 << u"away"_s;
    }

    // Each presence builds its SDK model and reads back as itself.
    void presence() {
        QFETCH(Presence, presence);
        QFETCH(int, activity);
        QFETCH(QString, description);
        inSdk([&] {
            const auto model = ToolModel::appPresenceToCorePresenceModel(presence, QString());
            QVERIFY(model);
            // Offline also keeps the basic status Open and is told by its activity. A Closed
            // status would not read back as Offline but as Undefined, as presenceEdges shows.
            QCOMPARE(model->getBasicStatus(), tavrel::PresenceBasicStatus::Open);
            if (activity < 0) {
                QVERIFY(!model->getActivity());
            } else {
                QCOMPARE(int(model->getActivity()->getType()), activity);
                QCOMPARE(QString::fromStdString(model->getActivity()->getDescription()), description);
            }
            // An empty note text adds no note at all, rather than an empty one.
            QCOMPARE(model->getNthService(0)->getNbNotes(), 0u);
            QCOMPARE(int(ToolModel::corePresenceModelToAppPresence(model)), int(presence));
        });
    }

    void presenceEdges() {
        inSdk([&] {
            LogCapture logs;
            // Undefined has no SDK counterpart: the result is null and a warning is logged, even
            // though a note was given.
            QVERIFY(!ToolModel::appPresenceToCorePresenceModel(Presence::Undefined, u"x"_s));
            QCOMPARE(logs.count(QtWarningMsg, u"Trying to build PresenceModel from Undefined presence"_s), 1);
            QCOMPARE(int(ToolModel::corePresenceModelToAppPresence(nullptr)), int(Presence::Undefined));

            // A default-constructed QLocale copies the current default, so it has to be taken
            // before setDefault changes it.
            const QLocale previous;
            QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
            const auto noted = ToolModel::appPresenceToCorePresenceModel(Presence::Online, u"back at 3"_s);
            // The old locale is put back before the checks, because a failing QCOMPARE returns at
            // once and would leave French set for the tests that follow.
            QLocale::setDefault(previous);
            QCOMPARE(noted->getNthService(0)->getNbNotes(), 1u);
            QCOMPARE(noted->getNthService(0)->getNthNote(0)->getContent(), std::string("back at 3"));
            // The note carries the bare language, "fr", and not the country of the French locale.
            QCOMPARE(noted->getNthService(0)->getNthNote(0)->getLang(), std::string("fr"));

            auto closed = tavrel::PresenceModel::create();
            // A closed status reads as Undefined without the "unhandled" warning, so the count of
            // 1 below belongs to the lunch activity alone.
            closed->setBasicStatus(tavrel::PresenceBasicStatus::Closed);
            QCOMPARE(int(ToolModel::corePresenceModelToAppPresence(closed)), int(Presence::Undefined));
            auto lunch = tavrel::PresenceModel::create();
            lunch->setActivity(tavrel::PresenceActivity::Type::Lunch, "lunch");
            QCOMPARE(int(ToolModel::corePresenceModelToAppPresence(lunch)), int(Presence::Undefined));
            QCOMPARE(logs.count(QtWarningMsg, u"unhandled core activity type : 8"_s), 1);
        });
    }

    void audioDevices() {
        inSdk([&] {
            const auto devices = m_core->getExtendedAudioDevices();
            // A device that plays but cannot record is needed to show that the capability counts
            // as well as the id; the last one in the list is taken.
            std::shared_ptr<tavrel::AudioDevice> playbackOnly;
            for (const auto &device : devices) {
                if (!device->hasCapability(tavrel::AudioDevice::Capabilities::CapabilityRecord) &&
                    device->hasCapability(tavrel::AudioDevice::Capabilities::CapabilityPlay))
                    playbackOnly = device;
            }
            QVERIFY(playbackOnly);
            const QString id = QString::fromStdString(playbackOnly->getId());
            QCOMPARE(ToolModel::findAudioDevice(id, tavrel::AudioDevice::Capabilities::CapabilityPlay), playbackOnly);
            // The id is right but the device cannot record, so nothing is found. The next check
            // adds a trailing space to show that ids must match exactly.
            QVERIFY(!ToolModel::findAudioDevice(id, tavrel::AudioDevice::Capabilities::CapabilityRecord));
            QVERIFY(!ToolModel::findAudioDevice(id + u" "_s, tavrel::AudioDevice::Capabilities::CapabilityPlay));

            const QVariantMap map = ToolModel::createVariant(playbackOnly);
            QCOMPARE(map.value(u"id"_s).toString(), id);
            QCOMPARE(map.value(u"display_name"_s).toString(),
                     QString::fromStdString(playbackOnly->getDriverName() + ": " + playbackOnly->getDeviceName()));
            // A null device still gives a usable entry, with an empty id and a translated
            // "unknown" name for display.
            const QVariantMap none = ToolModel::createVariant(nullptr);
            QCOMPARE(none.value(u"id"_s).toString(), QString());
            QCOMPARE(none.value(u"display_name"_s).toString(), ToolModel::tr("unknown_audio_device_name"));
        });
    }
};

// The tests run inside the application object because they reach App::getInstance() for the
// blocking flag and the pre-dial gate.
int main(int argc, char *argv[]) {
    return runWithApp<TestToolModel>(argc, argv);
}

#include "tst_ToolModel.moc"
