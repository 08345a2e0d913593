// The agent's day on the real demo program, one story a test, in one demo world started once and
// taken in order: signing in; the screen of a call that rings; a call placed from the dialer
// through the pre-dial card, held, resumed, muted, a tone sent, hung up and its outcome saved; a
// call taken from the desktop notification and one from the call window; the next call placed;
// calls that fail (busy, declined, not found); transfers at once and after calling first, to a
// number, an extension and a contact, and to a target that does not answer; do-not-disturb;
// privacy mode; a voicemail message scrubbed; signing out and in again. Each story is checked
// where it shows: on the wire (kamailio's and the sipp peers' logs, the simulator's requests)
// and on the screen (the windows' texts and accessible names), and renders its screens under the
// build folder (renders/job).
#include "JobWorld.h"
#include "PeerTones.h"

#include <QDBusMessage>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Kamailio notes a saved binding so: agent1's registration is in.
const QString Agent1Saved = u"SAVED <sip:agent1@"_s;
// The demo world's number that rings and never answers.
const QString RingingNumber = u"+12125550180"_s;
} // namespace

class TestAgentJob : public QObject {
    Q_OBJECT

    JobWorld m_world;
    bool m_contactMade = false;

    // Fails the story with what the world said when the condition does not come in time.
    bool eventually(const std::function<bool()> &condition, int timeoutMs = 60000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (condition())
                return true;
            QTest::qWait(200);
        }
        return condition();
    }
    int count(const QString &text, const QString &what) { return int(text.count(what)); }

    // Signs agent1 in through the sign-in page, keys typed as a person types them.
    void signIn() {
        QVERIFY2(eventually([&] { return m_world.shown(u"usernameField"_s); }, 180000),
                 qPrintable(m_world.diagnostics()));
        const int saved = count(m_world.log(u"kamailio.log"_s), Agent1Saved);
        const int sessions = count(m_world.log(u"sim-requests.log"_s), u"POST /api/phone/session"_s);
        const int lines = count(m_world.log(u"sim-requests.log"_s), u"GET /api/phone/v1/me/line"_s);
        QVERIFY(m_world.typeInto(u"usernameField"_s, u"agent1"_s));
        QVERIFY(m_world.typeInto(u"passwordField"_s, m_world.passwordOf(u"agent1"_s)));
        QVERIFY(eventually([&] { return m_world.enabled(u"connectButton"_s); }));
        QVERIFY(m_world.click(u"connectButton"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"mainPage"_s); }, 120000), qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] { return count(m_world.log(u"kamailio.log"_s), Agent1Saved) > saved; }, 120000),
                 qPrintable(m_world.log(u"kamailio.log"_s).right(2000)));
        QVERIFY(m_world.log(u"kamailio.log"_s).contains(u"IN REGISTER tls "_s));
        // The platform session follows the registration; numbers are looked up once it is in.
        QVERIFY2(eventually([&] {
            return count(m_world.log(u"sim-requests.log"_s), u"POST /api/phone/session"_s) > sessions;
        }, 120000), qPrintable(m_world.log(u"sim-requests.log"_s).right(2000)));
        // The session's first use (the line's details) says the program holds it.
        QVERIFY(eventually([&] { return count(m_world.log(u"sim-requests.log"_s), u"GET /api/phone/v1/me/line"_s) > lines; }));
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 60000));
    }

    // The call window of an outgoing call that rings: the header says so, the party's tile
    // names the party and turns its ringing indicator.
    void checkRingingScreen(const QString &render, const QString &party = u"555-0180"_s) {
        QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s); }), qPrintable(m_world.diagnostics()));
        // Light polls while it rings (the peer answers after a few seconds): the header's state,
        // the tile's ringing indicator and the party's name on it.
        QVERIFY2(eventually([&] {
            return m_world.text(u"callStatusText"_s) == u"Outgoing call"_s && m_world.shown(u"ringingIndicator"_s) &&
                   m_world.text(u"remotePartyCaptionName"_s).contains(party);
        }, 20000), qPrintable(m_world.screenText(u"callsWindow"_s)));
        // And drawn so: the party's tile is laid out over the call view, not left at its own
        // default size where nothing draws it (the call view incubated on OpenGL's threaded
        // render loop; RURU_JOB_QUICK_BACKEND= runs the stories there).
        const auto widthOf = [&](const QString &name) {
            return m_world.ask({{u"op"_s, u"find"_s}, {u"name"_s, name}}).value(u"width"_s).toDouble();
        };
        QVERIFY2(eventually([&] { return widthOf(u"stickerBackground"_s) > widthOf(u"middleItemStackView"_s) / 2; }, 10000),
                 qPrintable(u"tile %1 of %2"_s.arg(widthOf(u"stickerBackground"_s)).arg(widthOf(u"middleItemStackView"_s))));
        QVERIFY(m_world.render(u"callsWindow"_s, render));
    }

    // The pre-dial card shows the number's line type as the platform gave it.
    bool preDialCardFilled() {
        const QString lineType = m_world.text(u"preDialValue_lineType"_s);
        return m_world.shown(u"preDialValue_lineType"_s) && !lineType.isEmpty() && lineType != u"Unavailable"_s &&
               lineType != u"Not known"_s;
    }

    // Empties the dialer's field with the keys a person would use.
    void clearDialer() {
        QVERIFY(m_world.key(u"Ctrl+A"_s, u"dialerNumberInput"_s));
        QVERIFY(m_world.key(u"Backspace"_s, u"dialerNumberInput"_s));
        QVERIFY2(eventually([&] { return m_world.text(u"dialerNumberInput"_s).isEmpty(); }, 10000),
                 qPrintable(m_world.text(u"dialerNumberInput"_s)));
    }

    // A call to the number that never answers: its ringing screen, then End, which the peer
    // receives as the CANCEL; the outcome form of the attempt is closed.
    void ringAndCancel(const QString &render) {
        QVERIFY(m_world.shown(u"dialerNumberInput"_s));
        clearDialer();
        QVERIFY(m_world.typeInto(u"dialerNumberInput"_s, RingingNumber));
        QVERIFY(eventually([&] { return m_world.enabled(u"dialerCallButton"_s); }));
        const int cancels = count(m_world.log(u"sipp/ringer-messages.log"_s), u"CANCEL sip:"_s);
        QVERIFY(m_world.click(u"dialerCallButton"_s));
        checkRingingScreen(render);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] { return count(m_world.log(u"sipp/ringer-messages.log"_s), u"CANCEL sip:"_s) > cancels; }));
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        if (eventually([&] { return m_world.shown(u"afterCallPanel"_s); }, 5000))
            QVERIFY(m_world.click(u"afterCallClose"_s));
    }

    // A call from the dialer to the number, through to the connected call window.
    void callConnected(const QString &number) {
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 10000));
        clearDialer();
        QVERIFY(m_world.typeInto(u"dialerNumberInput"_s, number));
        QVERIFY(eventually([&] { return m_world.enabled(u"dialerCallButton"_s); }));
        QVERIFY(m_world.click(u"dialerCallButton"_s));
        QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s); }), qPrintable(m_world.diagnostics()));
        QVERIFY2(eventually([&] { return m_world.enabled(u"pauseButton"_s); }, 60000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
    }

    // The targets of a transfer: what is typed, what the REFER names, and the log of the peer a
    // consult call reaches. Attended, the consult call must be answered: the number is then the
    // demo number's own, as no other number of the demo world answers.
    void transferTargets(bool attended) {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("referredTo");
        QTest::addColumn<QString>("consultLog");
        const QString number = attended ? u"+12125550101"_s : u"+12125550180"_s;
        QTest::newRow("a number") << number << number + u'@' << (attended ? u"sipp/number-messages.log"_s : u"sipp/ringer-messages.log"_s);
        QTest::newRow("an extension") << u"agent2"_s << u"agent2@"_s << u"sipp/colleague-messages.log"_s;
        QTest::newRow("a contact") << u"Dana"_s << u"+12125550101@"_s << u"sipp/number-messages.log"_s;
    }

    // The call window's transfer page with the target typed, once it can be reached.
    void transferPageWith(const QString &target) {
        QVERIFY(eventually([&] { return m_world.enabled(u"transferCallButton"_s); }));
        QVERIFY(m_world.click(u"transferCallButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"transferTargetInput"_s); }, 10000));
        QVERIFY(m_world.typeInto(u"transferTargetInput"_s, target));
        QVERIFY2(eventually([&] { return m_world.enabled(u"blindTransferNowButton"_s); }, 20000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
    }

    // The demo number as a contact of the agent's own, made on the contacts page as a person
    // makes one: "Dana Demo", with the number.
    void ensureDemoContact() {
        if (m_contactMade)
            return;
        QVERIFY(m_world.click(u"mainTab1"_s));
        QVERIFY(eventually([&] { return m_world.enabled(u"createContactButton"_s); }, 20000));
        QVERIFY(m_world.click(u"createContactButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"contactEditionGivenName"_s); }, 20000));
        QVERIFY(m_world.typeInto(u"contactEditionGivenName"_s, u"Dana"_s));
        QVERIFY(m_world.typeInto(u"contactEditionFamilyName"_s, u"Demo"_s));
        QVERIFY(m_world.typeInto(u"contactEditionNewPhone"_s, m_world.demoNumber()));
        QVERIFY(eventually([&] { return m_world.enabled(u"contactEditionSaveButton"_s); }));
        QVERIFY(m_world.click(u"contactEditionSaveButton"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"contactDetail"_s); }, 20000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(eventually([&] { return m_world.text(u"contactDetailName"_s).contains(u"Dana"_s); }));
        QVERIFY(m_world.render(u"main"_s, u"contact-made"_s));
        m_contactMade = true;
        QVERIFY(m_world.click(u"mainTab0"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 20000));
    }

    // Turns do-not-disturb on or off from the options menu; the header then says so.
    void setDoNotDisturb(bool on) {
        QVERIFY(m_world.click(u"mainOptionsButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"dndButton"_s); }, 10000));
        QCOMPARE(m_world.text(u"dndButton"_s).startsWith(on ? u"Enable"_s : u"Disable"_s), true);
        QVERIFY(m_world.click(u"dndButton"_s));
        QVERIFY2(eventually([&] { return (m_world.text(u"agentStatsStatus"_s) == u"Do not disturb"_s) == on; }, 10000),
                 qPrintable(m_world.screenText(u"main"_s)));
    }

    // The messages of the peers' logs written since the snapshot.
    QString since(const QString &log, const QString &before) { return m_world.log(log).mid(before.size()); }

    // The callers the demo number sent since the list of their logs was taken, as one text.
    QString newCallerMessages(const QStringList &before) {
        QString messages;
        for (const QString &name : QDir(m_world.file(u"sipp"_s)).entryList({u"caller-*-messages.log"_s}))
            if (!before.contains(name))
                messages += m_world.log(u"sipp/"_s + name);
        return messages;
    }
    QStringList callerLogs() { return QDir(m_world.file(u"sipp"_s)).entryList({u"caller-*-messages.log"_s}); }

    // What the main window shows at once covers nothing else the agent needs: the voicemail-drop
    // row keeps off the dialer and its pre-dial card, and toasts off the statistics strip and the
    // drop row. Each pair where both show and overlap, named. The page's items count where the
    // page shows them: what lies past its bottom is scrolled to, not covered.
    QStringList overlapsInMain() {
        static const std::pair<const char *, const char *> pairs[] = {
            {"mainVoicemailDrop", "dialerPreDialPanel"}, {"mainVoicemailDrop", "dialCard"},
            {"toastContent", "agentStatsStrip"},        {"toastContent", "mainVoicemailDrop"},
        };
        const QRectF page = m_world.rect(u"mainStackLayout"_s);
        const auto seen = [&](const char *name) {
            const QRectF area = m_world.rect(QString::fromLatin1(name));
            const bool inPage = qstrcmp(name, "dialerPreDialPanel") == 0 || qstrcmp(name, "dialCard") == 0;
            return inPage ? area.intersected(page) : area;
        };
        QStringList found;
        for (const auto &[first, second] : pairs) {
            const QRectF a = seen(first);
            const QRectF b = seen(second);
            if (!a.isEmpty() && !b.isEmpty() && a.intersects(b))
                found << u"%1 (%2,%3 %4x%5) covers %6 (%7,%8 %9x%10)"_s.arg(QString::fromLatin1(first)).arg(a.x()).arg(a.y())
                             .arg(a.width()).arg(a.height()).arg(QString::fromLatin1(second)).arg(b.x()).arg(b.y())
                             .arg(b.width()).arg(b.height());
        }
        return found;
    }

    // Ends every call still shown in the call window and waits until it closes.
    void endCallsShown() {
        for (int i = 0; i < 10 && m_world.windowShown(u"callsWindow"_s); ++i) {
            if (m_world.enabled(u"endCallButton"_s))
                m_world.click(u"endCallButton"_s);
            QTest::qWait(500);
        }
        if (m_world.shown(u"afterCallClose"_s))
            m_world.click(u"afterCallClose"_s);
    }

private slots:
    void initTestCase() {
        QString error;
        const bool started = m_world.start({}, &error);
        // In full: a test's message is cut short.
        if (!started)
            qWarning().noquote() << error;
        QVERIFY2(started, qPrintable(error.left(500)));
    }

    // The program ends through its clean-up: a leak or another sanitizer report at its exit fails here.
    void cleanupTestCase() { QVERIFY(m_world.stop()); }

    void cleanup() {
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << m_world.diagnostics();
            // In full, what the screens showed: a test's message is cut short.
            for (const QString &window : {u"callsWindow"_s, u"main"_s})
                qWarning().noquote() << u"--- %1\n"_s.arg(window) + m_world.screenText(window);
        }
        // A story that failed half-way leaves its calls: the next one starts without them.
        endCallsShown();
    }

    // The sign-in page takes the user's name and password from the keyboard; Connect brings the
    // main page and a registration over TLS.
    void signInWithTheKeyboard() {
        QVERIFY2(eventually([&] { return m_world.shown(u"usernameField"_s); }, 180000),
                 qPrintable(m_world.diagnostics()));
        QVERIFY(m_world.render(u"main"_s, u"sign-in"_s));
        signIn();
        QVERIFY(m_world.render(u"main"_s, u"signed-in"_s));
    }

    // An outgoing call that rings shows the party and that it rings, not an empty screen; End
    // cancels it at the peer.
    void outgoingRingingScreen() { ringAndCancel(u"outgoing-ringing"_s); }

    // The road of one outgoing call: the number typed into the dialer, its pre-dial card, Call;
    // the call window while it rings shows the party and that it rings; connected, it is held
    // and resumed (the peer is asked sendonly, then sendrecv), muted, a tone sent (the peer
    // receives its telephone event), hung up (the peer receives the BYE); the outcome form then
    // saved, and the simulator receives the outcome.
    void placeCallThroughPreDial() {
        const QString number = m_world.demoNumber();
        QVERIFY(m_world.shown(u"dialerNumberInput"_s));
        clearDialer();
        QVERIFY(m_world.typeInto(u"dialerNumberInput"_s, number));
        QVERIFY2(eventually([&] { return m_world.text(u"dialerNumberInput"_s).contains(u"2125550101"_s); }, 10000),
                 qPrintable(m_world.text(u"dialerNumberInput"_s)));
        QVERIFY2(eventually([&] { return m_world.shown(u"dialerPreDialPanel"_s); }),
                 qPrintable(m_world.log(u"sim-requests.log"_s).right(1500)));
        // The card shows what the platform knows of the number.
        QVERIFY2(eventually([&] { return preDialCardFilled(); }, 30000), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(eventually([&] { return m_world.enabled(u"dialerCallButton"_s); }));
        QVERIFY2(overlapsInMain().isEmpty(), qPrintable(overlapsInMain().join(u'\n')));
        QVERIFY(m_world.render(u"main"_s, u"dialer-pre-dial"_s));
        const QString messagesBefore = m_world.log(u"sipp/number-messages.log"_s);
        const qsizetype tonesBefore = PeerTones::recorded(m_world, u"number"_s);
        QVERIFY(m_world.click(u"dialerCallButton"_s));

        QVERIFY2(eventually([&] { return m_world.windowShown(u"callsWindow"_s); }), qPrintable(m_world.diagnostics()));

        // Connected: the party's number, the timer.
        QVERIFY(eventually([&] { return m_world.enabled(u"pauseButton"_s); }, 60000));
        QVERIFY(eventually([&] { return m_world.text(u"bigCallTimer"_s).contains(u':'); }));
        QVERIFY(m_world.render(u"callsWindow"_s, u"outgoing-connected"_s));

        // Hold and resume, seen by the peer as the direction it is offered.
        QVERIFY(m_world.click(u"pauseButton"_s));
        QVERIFY(eventually([&] {
            return m_world.log(u"sipp/number-messages.log"_s).mid(messagesBefore.size()).contains(u"a=sendonly"_s);
        }));
        QVERIFY(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(u"Call paused"_s); }));
        QVERIFY(m_world.render(u"callsWindow"_s, u"outgoing-held"_s));
        const int offersBefore = count(m_world.log(u"sipp/number-messages.log"_s), u"a=sendrecv"_s);
        QVERIFY(eventually([&] { return m_world.enabled(u"pauseButton"_s); }));
        QVERIFY(m_world.click(u"pauseButton"_s));
        QVERIFY(eventually([&] { return count(m_world.log(u"sipp/number-messages.log"_s), u"a=sendrecv"_s) > offersBefore; }));
        QVERIFY(eventually([&] { return !m_world.screenText(u"callsWindow"_s).contains(u"Call paused"_s); }));

        // Mute: the microphone button says so.
        const QJsonValue unmuted = m_world.property(u"audioMicrophoneButton"_s, u"checked"_s);
        QVERIFY(m_world.click(u"audioMicrophoneButton"_s));
        QVERIFY(eventually([&] { return m_world.property(u"audioMicrophoneButton"_s, u"checked"_s) != unmuted; }));
        QVERIFY(m_world.render(u"callsWindow"_s, u"outgoing-muted"_s));
        QVERIFY(m_world.click(u"audioMicrophoneButton"_s));

        // A tone from the call's keypad reaches the peer.
        QVERIFY(m_world.click(u"dtmfPadButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"dtmfPadPanel"_s); }, 10000));
        QVERIFY(m_world.render(u"callsWindow"_s, u"outgoing-keypad"_s));
        QVERIFY(m_world.click(u"numericPadKey5"_s, u"callsWindow"_s));
        QVERIFY(eventually([&] { return m_world.text(u"dtmfHistoryText"_s).contains(u'5'); }, 10000));
        QVERIFY2(eventually([&] {
            return PeerTones::received(m_world, u"number"_s, tonesBefore).contains(u'5');
        }), qPrintable(m_world.log(u"sipp/number-messages.log"_s).right(3000)));
        m_world.key(u"Escape"_s, u"dtmfPadPanel"_s);

        // Hung up: the peer receives the BYE; the outcome form opens in the main window.
        QVERIFY(eventually([&] { return m_world.enabled(u"endCallButton"_s); }));
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] {
            return m_world.log(u"sipp/number-messages.log"_s).mid(messagesBefore.size()).contains(u"BYE sip:"_s);
        }));
        QVERIFY2(eventually([&] { return m_world.shown(u"afterCallPanel"_s); }), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.render(u"main"_s, u"after-call-form"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"afterCallOutcome1"_s); }));
        QVERIFY(m_world.click(u"afterCallOutcome1"_s));
        QVERIFY(m_world.typeInto(u"afterCallNotes"_s, u"Asked for a brochure"_s));
        QVERIFY(eventually([&] { return m_world.enabled(u"afterCallSave"_s); }));
        const int outcomesBefore = count(m_world.log(u"sim-requests.log"_s), u"/outcome"_s);
        QVERIFY(m_world.click(u"afterCallSave"_s));
        QVERIFY2(eventually([&] {
            return count(m_world.log(u"sim-requests.log"_s), u"/outcome"_s) > outcomesBefore;
        }), qPrintable(m_world.log(u"sim-requests.log"_s).right(2000)));
        QVERIFY(eventually([&] { return !m_world.shown(u"afterCallPanel"_s); }));
        QVERIFY(m_world.log(u"sim-requests.log"_s).contains(QRegularExpression(u"POST /api/phone/v1/calls/[^/]+/outcome"_s)));
        QVERIFY(m_world.render(u"main"_s, u"after-call-saved"_s));
        endCallsShown();
    }

    // Called by the demo number: answered from the desktop notification's Accept, then from the
    // call window's own button. Each leaves a call window that names the caller, runs the timer
    // and ends the call with End, which the caller sees as its BYE.
    void beCalled_data() {
        QTest::addColumn<bool>("fromNotification");
        QTest::newRow("from the notification") << true;
        QTest::newRow("from the call window") << false;
    }
    void beCalled() {
        QFETCH(bool, fromNotification);
        const QString tag = fromNotification ? u"notification"_s : u"call-window"_s;
        const int notificationsBefore = int(m_world.notifications().shown.size());
        const QString callerLogs = QDir(m_world.file(u"sipp"_s)).entryList({u"caller-*-messages.log"_s}).join(u' ');
        QVERIFY(m_world.control(u"ring"_s));
        QVERIFY2(eventually([&] { return m_world.notifications().shown.size() > notificationsBefore; }),
                 qPrintable(m_world.diagnostics()));
        const auto notification = m_world.notifications().shown.last();
        QCOMPARE(notification.summary, u"Incoming call"_s);
        QVERIFY(notification.actions.contains(u"accept"_s));
        QVERIFY(eventually([&] { return m_world.windowShown(u"callsWindow"_s) && m_world.shown(u"acceptCallButton"_s); }));
        QVERIFY(m_world.render(u"callsWindow"_s, u"incoming-ringing-"_s + tag));

        if (fromNotification) {
            QDBusMessage invoked = QDBusMessage::createSignal(u"/org/freedesktop/Notifications"_s,
                                                              u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
            invoked << notification.id << u"accept"_s;
            QVERIFY(QDBusConnection(u"job-demo-bus"_s).send(invoked));
        } else {
            QVERIFY(m_world.click(u"acceptCallButton"_s));
        }
        // Connected: the caller is named, the timer runs, End can be pressed.
        QVERIFY2(eventually([&] { return m_world.text(u"bigCallTimer"_s).contains(u':'); }),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(eventually([&] { return m_world.text(u"bigCallTimer"_s) != u"00:00"_s; }, 15000));
        QVERIFY(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(u"555-0101"_s); }, 10000));
        QVERIFY(eventually([&] { return m_world.enabled(u"endCallButton"_s); }, 10000));
        QVERIFY(m_world.render(u"callsWindow"_s, u"incoming-connected-"_s + tag));

        QVERIFY(m_world.click(u"endCallButton"_s));
        // The caller's peer receives the BYE.
        QVERIFY2(eventually([&] {
            for (const QString &name : QDir(m_world.file(u"sipp"_s)).entryList({u"caller-*-messages.log"_s})) {
                if (callerLogs.contains(name))
                    continue;
                if (m_world.log(u"sipp/"_s + name).contains(u"BYE sip:"_s))
                    return true;
            }
            return false;
        }), qPrintable(m_world.log(u"sipp/caller.log"_s).right(2000)));
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        endCallsShown();
    }

    // After calls taken, the next call placed rings on a screen that names the party again.
    void placeCallAfterBeingCalled() {
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        ringAndCancel(u"outgoing-ringing-again"_s);
    }

    // A call that fails gives its reason where the agent looks: on the call's screen and in the
    // history, where the "Not connected" tab counts it and lists it with the same reason as
    // "All calls".
    void failedCall_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("onScreen");
        QTest::addColumn<QString>("inHistory");
        QTest::newRow("busy") << u"+12125550186"_s << u"Busy"_s << u"Busy"_s;
        QTest::newRow("declined") << u"+12125550163"_s << u"Rejected"_s << u"Rejected"_s;
        QTest::newRow("not found") << u"+12125550144"_s << u"Not found"_s << u"Not found"_s;
    }
    void failedCall() {
        QFETCH(QString, number);
        QFETCH(QString, onScreen);
        QFETCH(QString, inHistory);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QRegularExpression notConnected(u"Not connected \\((\\d+)\\)"_s);
        const auto notConnectedCount = [&] {
            const auto match = notConnected.match(m_world.screenText(u"main"_s));
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        QVERIFY(eventually([&] { return notConnectedCount() >= 0; }, 10000));
        const int before = notConnectedCount();
        QVERIFY(m_world.shown(u"dialerNumberInput"_s));
        clearDialer();
        QVERIFY(m_world.typeInto(u"dialerNumberInput"_s, number));
        QVERIFY(eventually([&] { return m_world.enabled(u"dialerCallButton"_s); }));
        QVERIFY(m_world.click(u"dialerCallButton"_s));

        // The reason, on the call's screen while it shows the end.
        QString seen;
        QVERIFY2(eventually([&] {
            seen = m_world.screenText(u"callsWindow"_s) + u'\n' + m_world.screenText(u"main"_s);
            return seen.contains(onScreen, Qt::CaseInsensitive);
        }, 30000), qPrintable(seen));
        m_world.render(u"callsWindow"_s, u"failed-"_s + tag);
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s) || !m_world.enabled(u"endCallButton"_s); }, 30000));
        endCallsShown();

        // The history: counted as not connected, and the reason on its row in every list.
        QVERIFY2(eventually([&] { return notConnectedCount() == before + 1; }, 30000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY2(eventually([&] { return m_world.text(u"historyOutcome"_s).startsWith(inHistory); }, 10000),
                 qPrintable(m_world.text(u"historyOutcome"_s)));
        QVERIFY2(overlapsInMain().isEmpty(), qPrintable(overlapsInMain().join(u'\n')));
        QVERIFY(m_world.render(u"main"_s, u"failed-history-"_s + tag));
        QVERIFY(m_world.click(u"historyNotConnectedTab"_s));
        QVERIFY2(eventually([&] { return m_world.text(u"historyOutcome"_s).startsWith(inHistory); }, 10000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.render(u"main"_s, u"failed-not-connected-"_s + tag));
        QVERIFY(!m_world.shown(u"historyEmptyState"_s));
        QVERIFY(m_world.click(u"historyAllCallsTab"_s));
    }

    // A call handed on at once ("Transfer now", below) or after speaking to the target first
    // ("Call first", then "Complete transfer", further below), to a number, an extension of the
    // line (agent2, a colleague's line of the demo world) and a contact chosen by name: the party
    // receives the REFER naming the target (with the consult call to replace, when attended),
    // and the transferred call ends with the agent's BYE.
    void transferNow_data() { transferTargets(false); }
    void transferNow() { transferStory(false); }
    void transferAfterCallingFirst_data() { transferTargets(true); }
    void transferAfterCallingFirst() { transferStory(true); }
    // The story of one transfer (the tables above), attended or not.
    void transferStory(bool attended) {
        QFETCH(QString, typed);
        QFETCH(QString, referredTo);
        QFETCH(QString, consultLog);
        const QString tag = (attended ? u"attended-to-"_s : u"blind-to-"_s) +
                            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString numberLog = u"sipp/number-messages.log"_s;
        if (typed == u"Dana"_s)
            ensureDemoContact();
        if (QTest::currentTestFailed())
            return;
        const QString before = m_world.log(numberLog);
        const QString consultBefore = consultLog.isEmpty() ? QString() : m_world.log(consultLog);
        callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        transferPageWith(typed);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.render(u"callsWindow"_s, u"transfer-page-"_s + tag));

        if (attended) {
            QVERIFY(eventually([&] { return m_world.enabled(u"attendedCallFirstButton"_s); }));
            QVERIFY(m_world.click(u"attendedCallFirstButton"_s));
            // The consulted party is called and answers; the first call waits on hold.
            QVERIFY2(eventually([&] {
                const QString consult = since(consultLog, consultBefore);
                return consult.count(u"INVITE sip:"_s) >= 1 + (consultLog == numberLog ? 1 : 0) &&
                       since(numberLog, before).contains(u"a=sendonly"_s);
            }), qPrintable(m_world.screenText(u"callsWindow"_s) + u'\n' + since(consultLog, consultBefore).right(3000)));
            QVERIFY2(eventually([&] { return m_world.enabled(u"transferCallButton"_s) && m_world.enabled(u"pauseButton"_s); }, 60000),
                     qPrintable(m_world.screenText(u"callsWindow"_s)));
            QVERIFY(m_world.click(u"transferCallButton"_s));
            QVERIFY2(eventually([&] { return m_world.enabled(u"completeTransferButton"_s); }, 20000),
                     qPrintable(m_world.screenText(u"callsWindow"_s)));
            QVERIFY(m_world.render(u"callsWindow"_s, u"transfer-complete-"_s + tag));
            QVERIFY(m_world.click(u"completeTransferButton"_s));
        } else {
            QVERIFY(m_world.click(u"blindTransferNowButton"_s));
        }

        // On the wire: the REFER to the demo number names the target; attended, it names the
        // consult call to replace.
        QString refer;
        QVERIFY2(eventually([&] {
            const QString messages = since(numberLog, before) + since(consultLog, consultBefore);
            const auto match = QRegularExpression(u"Refer-To:[^\\r\\n]*"_s).match(messages);
            refer = match.hasMatch() ? match.captured(0) : QString();
            return !refer.isEmpty();
        }), qPrintable(m_world.screenText(u"callsWindow"_s) + u'\n' + since(numberLog, before).right(3000)));
        QVERIFY2(refer.contains(referredTo), qPrintable(refer));
        QCOMPARE(refer.contains(u"Replaces"_s, Qt::CaseInsensitive), attended);
        // The transferred call ends once the party reports the transfer done.
        QVERIFY2(eventually([&] {
            return (since(numberLog, before) + since(consultLog, consultBefore)).contains(u"BYE sip:"_s);
        }), qPrintable(since(numberLog, before).right(3000)));
        endCallsShown();
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
    }

    // A contact saved with the number only (no SIP address) is the party of the calls to that
    // number: the call window names it, and so does the history row of the call.
    void contactWithANumberNamesTheCall() {
        ensureDemoContact();
        if (QTest::currentTestFailed())
            return;
        callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(eventually([&] { return m_world.screenText(u"callsWindow"_s).contains(u"Dana Demo"_s); }, 20000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        QVERIFY(m_world.render(u"callsWindow"_s, u"contact-named-call"_s));
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"afterCallPanel"_s); }));
        QVERIFY(m_world.click(u"afterCallClose"_s));
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        QVERIFY(m_world.click(u"mainTab0"_s));
        QStringList parties;
        QVERIFY2(eventually([&] {
            parties.clear();
            for (const QString &line : m_world.texts(u"main"_s))
                if (line.startsWith(u"historyPartyName: "_s))
                    parties << line.section(u": "_s, 1).section(u" |"_s, 0, 0);
            return !parties.isEmpty() && parties.first() == u"Dana Demo"_s;
        }, 30000), qPrintable(parties.join(u'\n')));
        QVERIFY(m_world.render(u"main"_s, u"contact-named-history"_s));
    }

    // "Call first" to a target that does not answer: the window says why in words, the first
    // call stays on hold and shown, and Resume brings it back (the party is offered sendrecv).
    void transferTargetDoesNotAnswer() {
        const QString numberLog = u"sipp/number-messages.log"_s;
        const QString noAnswerLog = u"sipp/refuser-480-messages.log"_s;
        const QString before = m_world.log(numberLog);
        const QString refusedBefore = m_world.log(noAnswerLog);
        callConnected(m_world.demoNumber());
        if (QTest::currentTestFailed())
            return;
        transferPageWith(u"+12125550148"_s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(eventually([&] { return m_world.enabled(u"attendedCallFirstButton"_s); }));
        QVERIFY(m_world.click(u"attendedCallFirstButton"_s));
        // Held while the target rings; the target answers 480.
        QVERIFY(eventually([&] { return since(numberLog, before).contains(u"a=sendonly"_s); }));
        QVERIFY2(eventually([&] { return since(noAnswerLog, refusedBefore).contains(u"SIP/2.0 480"_s); }),
                 qPrintable(m_world.diagnostics()));
        // Said why, in words, on the window that keeps the first call.
        QString told;
        QVERIFY2(eventually([&] {
            told = m_world.screenText(u"callsWindow"_s);
            return told.contains(u"Call failed"_s) && told.contains(u"still on hold"_s);
        }, 30000), qPrintable(told));
        QVERIFY2(told.contains(u"No answer: the call to "_s), qPrintable(told));
        QVERIFY(m_world.render(u"callsWindow"_s, u"transfer-target-no-answer"_s));
        QVERIFY(m_world.windowShown(u"callsWindow"_s));
        QVERIFY2(eventually([&] { return m_world.text(u"pauseButtonCaption"_s) == u"Resume"_s; }, 20000),
                 qPrintable(m_world.screenText(u"callsWindow"_s)));
        // Nothing resumed it behind the agent's back: the last offer the party got holds it.
        QVERIFY(since(numberLog, before).lastIndexOf(u"a=sendonly"_s) > since(numberLog, before).lastIndexOf(u"a=sendrecv"_s));
        const int offers = count(m_world.log(numberLog), u"a=sendrecv"_s);
        QVERIFY(m_world.click(u"pauseButton"_s));
        QVERIFY(eventually([&] { return count(m_world.log(numberLog), u"a=sendrecv"_s) > offers; }));
        QVERIFY(eventually([&] { return m_world.text(u"pauseButtonCaption"_s) != u"Resume"_s; }, 20000));
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] { return since(numberLog, before).contains(u"BYE sip:"_s); }));
        endCallsShown();
    }

    // Do-not-disturb on: a call is declined (busy at the caller), logged with its tag in the
    // history, and opens no window and no notification; a favourite contact still rings.
    void doNotDisturb() {
        ensureDemoContact();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        setDoNotDisturb(true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_world.render(u"main"_s, u"dnd-on"_s));

        // Declined: the caller is told busy; nothing opens.
        QStringList logs = callerLogs();
        int notifications = int(m_world.notifications().shown.size());
        QVERIFY(m_world.control(u"ring"_s));
        QVERIFY2(eventually([&] { return newCallerMessages(logs).contains(u"SIP/2.0 486"_s); }),
                 qPrintable(m_world.diagnostics()));
        QTest::qWait(2000);
        QVERIFY(!m_world.windowShown(u"callsWindow"_s));
        QCOMPARE(int(m_world.notifications().shown.size()), notifications);
        // Logged, with the do-not-disturb tag on its row.
        QVERIFY2(eventually([&] { return m_world.shown(u"callHistoryDndBadge"_s); }, 20000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.render(u"main"_s, u"dnd-declined-in-history"_s));

        // A favourite rings through: the notification and the call window, taken and ended.
        QVERIFY(m_world.click(u"mainTab1"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"contactRow"_s); }, 20000));
        QVERIFY(m_world.click(u"contactRow"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"contactActionFavourite"_s); }, 20000));
        QVERIFY(m_world.click(u"contactActionFavourite"_s));
        QVERIFY(eventually([&] { return m_world.text(u"contactActionFavourite"_s).startsWith(u"Remove"_s); }));
        QVERIFY(m_world.click(u"mainTab0"_s));
        logs = callerLogs();
        notifications = int(m_world.notifications().shown.size());
        QVERIFY(m_world.control(u"ring"_s));
        QVERIFY2(eventually([&] { return m_world.notifications().shown.size() > notifications; }),
                 qPrintable(m_world.diagnostics()));
        QCOMPARE(m_world.notifications().shown.last().summary, u"Incoming call"_s);
        QVERIFY(eventually([&] { return m_world.windowShown(u"callsWindow"_s) && m_world.shown(u"acceptCallButton"_s); }));
        QVERIFY(m_world.render(u"callsWindow"_s, u"dnd-favourite-rings"_s));
        QVERIFY(!newCallerMessages(logs).contains(u"SIP/2.0 486"_s));
        QVERIFY(m_world.click(u"acceptCallButton"_s));
        QVERIFY(eventually([&] { return m_world.text(u"bigCallTimer"_s).contains(u':'); }));
        QVERIFY(eventually([&] { return m_world.enabled(u"endCallButton"_s); }));
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] { return newCallerMessages(logs).contains(u"BYE sip:"_s); }));
        endCallsShown();
        setDoNotDisturb(false);
    }

    // Privacy mode on: along the road of a call (the dialer and its pre-dial card, the call
    // window ringing and connected, the outcome form, the history) no screen shows a number of
    // the demo world in clear, in its texts or in what it tells assistive technology.
    void privacyModeHidesNumbers() {
        // Every number of the demo world, the lines' and the parties': +1 AAA 555 01xx, in any
        // grouping.
        const QRegularExpression inClear(u"5[\\s().-]*5[\\s().-]*5[\\s().-]*0[\\s().-]*1[\\s().-]*\\d"_s);
        const auto shownInClear = [&](const QString &window) {
            QStringList found;
            for (const QString &line : m_world.texts(window))
                if (inClear.match(line).hasMatch())
                    found << line;
            return found;
        };
        const auto setPrivacy = [&](bool on) {
            QVERIFY(m_world.click(u"mainOptionsButton"_s));
            QVERIFY(eventually([&] { return m_world.shown(u"settingsButton"_s); }, 10000));
            QVERIFY(m_world.click(u"settingsButton"_s));
            QVERIFY(eventually([&] { return m_world.shown(u"settingsFamily1"_s); }, 20000));
            QVERIFY(m_world.click(u"settingsFamily1"_s));
            QVERIFY(eventually([&] { return m_world.shown(u"privacyModeSetting/settingSwitch"_s); }, 20000));
            if (m_world.property(u"privacyModeSetting/settingSwitch"_s, u"checked"_s).toBool() != on)
                QVERIFY(m_world.click(u"privacyModeSetting/settingSwitch"_s));
            QVERIFY(eventually([&] { return m_world.property(u"privacyModeSetting/settingSwitch"_s, u"checked"_s).toBool() == on; }));
            QVERIFY(eventually([&] { return m_world.enabled(u"settingsSaveButton"_s); }, 10000));
            QVERIFY(m_world.click(u"settingsSaveButton"_s));
            QVERIFY(m_world.render(u"main"_s, on ? u"privacy-on-settings"_s : u"privacy-off-settings"_s));
            QVERIFY(m_world.click(u"mainTab0"_s));
            QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 20000));
        };
        setPrivacy(true);
        if (QTest::currentTestFailed())
            return;
        // The history, the stats and the line's own numbers.
        QStringList found = shownInClear(u"main"_s);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QVERIFY(m_world.render(u"main"_s, u"privacy-main"_s));

        // The dialer with the number typed, and its pre-dial card.
        clearDialer();
        QVERIFY(m_world.typeInto(u"dialerNumberInput"_s, m_world.demoNumber()));
        QVERIFY(eventually([&] { return preDialCardFilled(); }, 30000));
        found = shownInClear(u"main"_s);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QVERIFY2(overlapsInMain().isEmpty(), qPrintable(overlapsInMain().join(u'\n')));
        QVERIFY(m_world.render(u"main"_s, u"privacy-dialer"_s));

        // The call window, ringing, then connected.
        QVERIFY(eventually([&] { return m_world.enabled(u"dialerCallButton"_s); }));
        QVERIFY(m_world.click(u"dialerCallButton"_s));
        QVERIFY(eventually([&] { return m_world.windowShown(u"callsWindow"_s) && m_world.shown(u"ringingIndicator"_s); }, 60000));
        found = shownInClear(u"callsWindow"_s);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QVERIFY(m_world.render(u"callsWindow"_s, u"privacy-ringing"_s));
        QVERIFY(eventually([&] { return m_world.enabled(u"pauseButton"_s); }, 60000));
        QVERIFY(eventually([&] { return m_world.text(u"bigCallTimer"_s).contains(u':'); }));
        found = shownInClear(u"callsWindow"_s) + shownInClear(u"main"_s);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QVERIFY(m_world.render(u"callsWindow"_s, u"privacy-connected"_s));

        // Hung up: the outcome form and the history.
        QVERIFY(m_world.click(u"endCallButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"afterCallPanel"_s); }));
        found = shownInClear(u"main"_s);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QVERIFY(m_world.render(u"main"_s, u"privacy-after-call"_s));
        QVERIFY(m_world.click(u"afterCallClose"_s));
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        found = shownInClear(u"main"_s);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        clearDialer();
        setPrivacy(false);
    }

    // A message of the line's voicemail from the Voicemail tab: a click half-way along the
    // scrubber moves the knob there and the elapsed time with it (the demo world has no sound
    // server, so the message is not heard).
    void voicemailScrubberAndClock() {
        QVERIFY(eventually([&] { return !m_world.windowShown(u"callsWindow"_s); }, 30000));
        QVERIFY(m_world.click(u"mainTab3"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"voicemailRow_vm-1"_s); }, 30000), qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY(m_world.click(u"voicemailRow_vm-1"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"voicemailScrubber"_s); }, 20000));
        QCOMPARE(m_world.text(u"voicemailDurationClock"_s), u"0:06"_s);
        QCOMPARE(m_world.text(u"voicemailPositionClock"_s), u"0:00"_s);
        QVERIFY(m_world.click(u"voicemailScrubber"_s));
        QVERIFY2(eventually([&] { return m_world.property(u"voicemailScrubber"_s, u"value"_s).toDouble() >= 2500; }, 10000),
                 qPrintable(m_world.screenText(u"main"_s)));
        QVERIFY2(eventually([&] { return m_world.text(u"voicemailPositionClock"_s) == u"0:03"_s; }, 5000),
                 qPrintable(m_world.text(u"voicemailPositionClock"_s)));
        QVERIFY(m_world.render(u"main"_s, u"voicemail-scrubbed"_s));
        QVERIFY(m_world.click(u"mainTab0"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"dialerNumberInput"_s); }, 20000));
    }

    // Signing out brings the sign-in page back and ends the registration; signed in again, the
    // dialer looks numbers up again (the pre-dial card comes for a number typed).
    void signOutAndInAgain() {
        const QString before = m_world.log(u"kamailio.log"_s);
        QVERIFY(m_world.click(u"mainOptionsButton"_s));
        QVERIFY(eventually([&] { return m_world.shown(u"signOutButton"_s); }, 10000));
        QVERIFY(m_world.render(u"main"_s, u"options-menu"_s));
        QVERIFY(m_world.click(u"signOutButton"_s));
        QVERIFY2(eventually([&] { return m_world.shown(u"usernameField"_s); }, 60000), qPrintable(m_world.diagnostics()));
        QVERIFY(!m_world.shown(u"mainPage"_s));
        // The line is unregistered: one more REGISTER reaches kamailio.
        QVERIFY(eventually([&] {
            return count(m_world.log(u"kamailio.log"_s), u"IN REGISTER tls "_s) > count(before, u"IN REGISTER tls "_s);
        }));
        QVERIFY(m_world.render(u"main"_s, u"signed-out"_s));

        const QString requestsBefore = m_world.log(u"sim-requests.log"_s);
        signIn();
        if (QTest::currentTestFailed())
            return;
        clearDialer();
        QVERIFY(m_world.typeInto(u"dialerNumberInput"_s, m_world.demoNumber()));
        QVERIFY2(eventually([&] { return m_world.shown(u"dialerPreDialPanel"_s); }),
                 qPrintable(m_world.text(u"dialerNumberInput"_s) + u'\n' + m_world.screenText(u"main"_s)));
        // Looked up under the new session: asked for once the typing paused, or already by the
        // history's look-ahead of its numbers, whose answer the card then shows from its cache.
        const auto lookedUpAfterSignIn = [&] {
            return m_world.log(u"sim-requests.log"_s).mid(requestsBefore.size()).contains(u"/context?number=%2B12125550101"_s);
        };
        QVERIFY2(eventually(lookedUpAfterSignIn), qPrintable(m_world.log(u"sim-requests.log"_s).right(1500)));
        QVERIFY(eventually([&] { return preDialCardFilled(); }, 30000));
        QVERIFY(m_world.render(u"main"_s, u"dialer-after-sign-in-again"_s));
        clearDialer();
    }
};

int main(int argc, char *argv[]) {
    // A story on two loaded cores takes minutes (a transfer table, six calls): QtTest's
    // five-minute watchdog would end it; every wait of the stories is bounded on its own.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    QCoreApplication app(argc, argv);
    TestAgentJob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_AgentJob.moc"
