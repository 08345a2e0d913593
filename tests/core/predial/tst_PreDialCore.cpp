#include "core/predial/PreDialCore.h"

#include <QtTest>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {
// The platform behind the fetch port: records each request and answers when the test says.
class HeldFetcher : public IPreDialFetcher {
public:
    struct Request {
        QString number;
        QString etag;
        Callback callback;
    };
    void fetch(const QString &number, const QString &etag, Callback callback) override {
        requests.append({number, etag, std::move(callback)});
    }
    // Answers the oldest request still open.
    void answer(int status, const QByteArray &body = {}, const QString &etag = {}) {
        Request r = requests.takeFirst();
        answered << r.number;
        r.callback(status, body, etag);
    }
    QList<Request> requests;
    QStringList answered;
};

const QString Paris = u"+33612345678"_s;
} // namespace

// The panel object over a real gate and cache on a clock the test moves, with the platform held
// behind the fetch port: which requests go out when, what each field shows meanwhile, and what
// the gate answers a dial while the number is being checked.
class TestPreDialCore : public QObject {
    Q_OBJECT

    QDateTime m_now;
    HeldFetcher *m_fetcher = nullptr;
    std::unique_ptr<HeldFetcher> m_fetcherOwner;
    std::shared_ptr<PreDialGate> m_gate;
    std::unique_ptr<PreDialCore> m_core;

    QString state(const QString &key) const { return m_core->fieldStates().value(key).toString(); }
    QSet<QString> states() const {
        QSet<QString> all;
        for (const QVariant &v : m_core->fieldStates())
            all << v.toString();
        return all;
    }

private slots:
    void init() {
        m_now = QDateTime(QDate(2025, 3, 12), QTime(11, 0), Qt::UTC);
        auto cache = std::make_shared<PreDialCache>([this] { return m_now; }, 600000, 200);
        m_gate = std::make_shared<PreDialGate>(cache, [] { return u"FR"_s; });
        m_fetcherOwner = std::make_unique<HeldFetcher>();
        m_fetcher = m_fetcherOwner.get();
        m_core = std::make_unique<PreDialCore>(m_gate, m_fetcher);
    }
    void cleanup() {
        m_core.reset();
        m_fetcherOwner.reset();
    }

    // Typing presents each recognised prefix at once but asks only for the number standing
    // 300 ms after the last key; showing it meanwhile asks at once.
    void debounce() {
        m_core->setTypedNumber(u"06 12 34 56 7"_s); // not plausible for France: nothing
        QVERIFY(!m_core->active());
        m_core->setTypedNumber(u"06 12 34 56 78"_s);
        QVERIFY(m_core->active());
        QVERIFY(m_core->loading());
        QCOMPARE(states(), QSet<QString>{u"loading"_s});
        QCOMPARE(m_fetcher->requests.size(), 0);
        QTRY_COMPARE(m_fetcher->requests.size(), 1);
        QCOMPARE(m_fetcher->requests.at(0).number, Paris);

        m_core->clear();
        m_core->setTypedNumber(u"06 12 34 56 79"_s);
        m_core->showNumber(u"06 12 34 56 79"_s);
        QCOMPARE(m_fetcher->requests.size(), 2);
        QCOMPARE(m_fetcher->requests.at(1).number, u"+33612345679"_s);
    }

    // No answer within 1500 ms: the waiting fields turn unavailable; the late answer still
    // fills them, and a second presentation while in flight sends nothing more.
    void fallbackAndLateReply() {
        m_core->showNumber(Paris);
        QCOMPARE(m_fetcher->requests.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_core->someUnavailable(), 10000);
        QVERIFY(!m_core->loading());
        QCOMPARE(states(), QSet<QString>{u"unavailable"_s});
        m_core->showNumber(Paris);
        QCOMPARE(m_fetcher->requests.size(), 1);
        m_fetcher->answer(200, R"({"lineType":"mobile","history":{"attemptsToday":3}})", u"\"e1\""_s);
        QCOMPARE(state(u"lineType"_s), u"present"_s);
        QCOMPARE(state(u"attempts"_s), u"present"_s);
        QCOMPARE(state(u"dnc"_s), u"missing"_s);
        QCOMPARE(m_core->attemptsToday(), 3);
        QCOMPARE(m_core->lineType(), u"mobile"_s);
        QVERIFY(!m_core->someUnavailable());
        QCOMPARE(m_gate->cache()->etagFor(Paris), u"\"e1\""_s);
    }

    // A fresh context shows from the cache with no request; the first paint says so once.
    // Presenting it again changes nothing.
    void cachedShowsAtOnce() {
        m_gate->cache()->store(Paris, R"({"dnc":false,"callingHours":{"start":"09:00","end":"18:00"}})", {});
        QSignalSpy painted(m_core.get(), &PreDialCore::firstPaint);
        QSignalSpy changed(m_core.get(), &PreDialCore::changed);
        m_core->showNumber(u"0612345678"_s);
        QCOMPARE(m_fetcher->requests.size(), 0);
        QVERIFY(m_core->fromCache());
        // 11:00 UTC is 12:00 in Paris.
        QCOMPARE(m_core->localTime(), u"12:00"_s);
        QCOMPARE(m_core->zoneLabel(), u"Paris"_s);
        QCOMPARE(m_core->hoursBadge(), u"green"_s);
        m_core->markPainted();
        m_core->markPainted();
        QCOMPARE(painted.size(), 1);
        QCOMPARE(painted.at(0).at(1).toString(), u"cache"_s);
        const int before = changed.size();
        m_core->showNumber(Paris);
        QCOMPARE(changed.size(), before);
    }

    // Warming the cache changes nothing on the panel; a stored address shows by its number,
    // and one without a number clears an active panel.
    void prefetchAndAddresses() {
        QSignalSpy changed(m_core.get(), &PreDialCore::changed);
        m_core->prefetch(u"06 12 34 56 78"_s);
        QCOMPARE(m_fetcher->requests.size(), 1);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!m_core->active());
        m_fetcher->answer(200, R"({"dnc":false})");
        m_core->prefetch(Paris); // fresh now: nothing to fetch
        m_core->prefetchAddress(u"sip:alice@example.org"_s);
        QCOMPARE(m_fetcher->requests.size(), 0);
        m_core->showAddress(u"\"Ana\" <sip:0612345678@example.org;user=phone>"_s);
        QCOMPARE(m_core->currentNumber(), Paris);
        QVERIFY(m_core->fromCache());
        m_core->showAddress(u"sip:alice@example.org"_s);
        QVERIFY(!m_core->active());
        QCOMPARE(states(), QSet<QString>{u"missing"_s});
    }

    // The destination's clock: a zone read by its last segment, none for a destination whose
    // zone is unknown; a first paint of a number still loading reports the skeleton.
    void clockLineAndSkeleton() {
        QSignalSpy painted(m_core.get(), &PreDialCore::firstPaint);
        m_core->showNumber(u"+1 212 555 0100"_s);
        QVERIFY(m_core->localTimeKnown());
        QCOMPARE(m_core->zoneLabel(), u"New York"_s);
        QCOMPARE(m_core->localTime(), u"07:00"_s); // 11:00 UTC in March, summer time there
        QCOMPARE(m_core->hoursBadge(), u"unknown"_s); // no calling hours known yet
        m_core->markPainted();
        QCOMPARE(painted.size(), 1);
        QCOMPARE(painted.at(0).at(1).toString(), u"skeleton"_s);
        m_core->showNumber(u"+1 208 555 0100"_s); // Idaho spans two zones
        QVERIFY(!m_core->localTimeKnown());
        QVERIFY(m_core->localTime().isEmpty());
        QVERIFY(m_core->zoneLabel().isEmpty());
        QCOMPARE(m_core->hoursBadge(), u"unknown"_s);
        QCOMPARE(m_core->attemptsToday(), 0);
        QVERIFY(m_core->lastCall().isEmpty());
        QVERIFY(m_core->callback().isEmpty());
    }

    // Ten minutes on, the clock tick refetches with the stored ETag; a 304 brings the context
    // back fresh.
    void staleTickRevalidates() {
        m_gate->cache()->store(Paris, R"({"bestTime":"mornings"})", u"\"e7\""_s);
        m_core->showNumber(Paris);
        QCOMPARE(m_fetcher->requests.size(), 0);
        m_now = m_now.addSecs(600);
        QTRY_COMPARE(m_fetcher->requests.size(), 1);
        QCOMPARE(m_fetcher->requests.at(0).etag, u"\"e7\""_s);
        QCOMPARE(state(u"bestTime"_s), u"loading"_s);
        m_fetcher->answer(304);
        QCOMPARE(state(u"bestTime"_s), u"present"_s);
        QCOMPARE(m_core->bestTime(), u"mornings"_s);
        QVERIFY(m_gate->cache()->fresh(Paris));
    }

    // Fault: a Call button bright for a number the gate then refuses. The shown number is
    // refused as the gate judges it now, and only once its context is at hand.
    void refused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");
        QTest::newRow("allowed") << QByteArray(R"({"dnc":false})") << false;
        QTest::newRow("do-not-call") << QByteArray(R"({"dnc":true})") << true;
        // 11:00 UTC is 12:00 in Paris.
        QTest::newRow("outside hours, no override")
            << QByteArray(R"({"callingHours":{"start":"18:00","end":"20:00","allowOverride":false}})") << true;
        QTest::newRow("outside hours, confirmed") << QByteArray(R"({"callingHours":{"start":"18:00","end":"20:00"}})") << false;
    }
    void refused() {
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        m_core->showNumber(Paris);
        QVERIFY(!m_core->refused()); // still being checked: the gate's to decide
        m_fetcher->answer(200, body);
        QCOMPARE(m_core->refused(), refused);
        // Shown again from the cache: the same; gone from the card: no refusal.
        m_core->clear();
        m_core->showNumber(Paris);
        QCOMPARE(m_core->refused(), refused);
        m_core->showNumber(QString());
        QVERIFY(!m_core->refused());
    }

    // Fault: the card kept what it fetched before the call (an old callback) after the
    // outcome reached the platform. The number of that call's address is asked again, with
    // its ETag, at once when it shows; another number, and an address without one, stay.
    void refreshAddress() {
        m_core->showNumber(Paris);
        m_fetcher->answer(200, R"({"history":{"callbackAt":"2025-03-12T15:00:00Z"}})", u"\"v1\""_s);
        m_gate->cache()->store(u"+33612345600"_s, R"({"dnc":false})", u"\"o1\""_s);
        m_core->refreshAddress(u"sip:alice@example.org"_s);
        m_core->refreshAddress(u"sip:+33612345600@example.org"_s);
        QCOMPARE(m_fetcher->requests.size(), 0);
        QVERIFY(!m_gate->cache()->fresh(u"+33612345600"_s));

        m_core->refreshAddress(u"<sip:0612345678@example.org>"_s);
        QCOMPARE(m_fetcher->requests.size(), 1);
        QCOMPARE(m_fetcher->requests.at(0).number, Paris);
        QCOMPARE(m_fetcher->requests.at(0).etag, u"\"v1\""_s);
        // Meanwhile the gate does not take the old context for granted.
        QCOMPARE(m_gate->decide(Paris), PreDialGate::Decision::Unverified);
        m_fetcher->answer(200, R"({"history":{"callbackAt":"2025-03-13T14:00:00Z"}})", u"\"v2\""_s);
        // In the number's zone, which the card states (Paris, UTC+1 in March).
        QCOMPARE(m_core->callback(), u"13 Mar, 15:00 Paris time"_s);
        QCOMPARE(m_gate->decide(Paris), PreDialGate::Decision::Allow);
    }

    // A session change while a request is in flight: its reply is ignored, the cache is empty
    // and the panel idle; a dial that was waiting on it hears a refusal.
    void resetMidRequest() {
        QSignalSpy verdicts(m_core.get(), &PreDialCore::verdictReady);
        QCOMPARE(m_core->gateFor(Paris), u"checking"_s);
        m_gate->cache()->store(u"+33612345600"_s, "{}", {});
        m_core->resetSession();
        QVERIFY(!m_core->active());
        QCOMPARE(m_gate->cache()->size(), 0);
        m_fetcher->answer(200, R"({"dnc":false})");
        QCOMPARE(m_gate->cache()->size(), 0);
        QVERIFY(!m_core->active());
        QTRY_COMPARE(verdicts.size(), 1);
        QCOMPARE(verdicts.at(0).at(1).toString(), u"block-unverified"_s);
    }

    // Another session opens (the first after sign-in, moments after it) while a number is on
    // the card: typed and not asked for yet, or dialled and waiting for its check. What was
    // asked before it is dropped, the number is asked again at once under it, the card keeps
    // it, and a waiting dial hears the new answer, not a refusal.
    void renewMidRequest_data() {
        QTest::addColumn<bool>("dialled");
        QTest::newRow("typed") << false;
        QTest::newRow("dialled, its check in flight") << true;
    }
    void renewMidRequest() {
        QFETCH(bool, dialled);
        QSignalSpy verdicts(m_core.get(), &PreDialCore::verdictReady);
        if (dialled)
            QCOMPARE(m_core->gateFor(Paris), u"checking"_s);
        else
            m_core->setTypedNumber(Paris);
        QCOMPARE(m_fetcher->requests.size(), dialled ? 1 : 0);
        m_core->renewSession();
        QVERIFY(m_core->active());
        QVERIFY(m_core->loading());
        QCOMPARE(m_fetcher->requests.size(), dialled ? 2 : 1);
        if (dialled)
            m_fetcher->answer(200, R"({"dnc":true})"); // under the old session: dropped
        QCOMPARE(m_gate->cache()->size(), 0);
        QVERIFY(m_core->loading());
        m_fetcher->answer(200, R"({"dnc":false,"lineType":"mobile"})");
        QVERIFY(!m_core->loading());
        QCOMPARE(m_core->lineType(), u"mobile"_s);
        QCOMPARE(m_gate->decide(Paris), PreDialGate::Decision::Allow);
        if (dialled) {
            QTRY_COMPARE(verdicts.size(), 1);
            QCOMPARE(verdicts.at(0).at(1).toString(), u"allow"_s);
        }
        QCOMPARE(m_fetcher->requests.size(), 0);
    }

    // A number the gate knows nothing fresh of is checked at once; the answer decides.
    void check_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("decision");
        QTest::addColumn<QString>("reason");
        const QString unreachable = u"The number could not be checked against the do-not-call list: the platform is unreachable."_s;
        QTest::newRow("allowed") << 200 << QByteArray(R"({"dnc":false})") << u"allow"_s << QString();
        QTest::newRow("do-not-call") << 200 << QByteArray(R"({"dnc":true})") << u"block-dnc"_s
                                     << u"Not called: this number is on the do-not-call list."_s;
        QTest::newRow("outside hours") << 200 << QByteArray(R"({"callingHours":{"start":"18:00","end":"20:00"}})")
                                       << u"confirm"_s << QString();
        QTest::newRow("unreachable") << 0 << QByteArray() << u"block-unverified"_s << unreachable;
        QTest::newRow("server error") << 503 << QByteArray() << u"block-unverified"_s << unreachable;
        QTest::newRow("304 for nothing cached") << 304 << QByteArray() << u"block-unverified"_s << unreachable;
        // A 200 that cannot be read (a proxy's page) is no answer: the gate stays closed.
        QTest::newRow("unparsable body") << 200 << QByteArray("oops") << u"block-unverified"_s << unreachable;
        QTest::newRow("a proxy's page") << 200 << QByteArray("<html><body>Bad Gateway</body></html>")
                                        << u"block-unverified"_s << unreachable;
    }
    void check() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, decision);
        QFETCH(QString, reason);
        QSignalSpy verdicts(m_core.get(), &PreDialCore::verdictReady);
        QCOMPARE(m_core->gateFor(u"06 12 34 56 78"_s), u"checking"_s);
        // Asked at once, and only once for a second dial meanwhile.
        QCOMPARE(m_core->gateFor(Paris), u"checking"_s);
        QCOMPARE(m_fetcher->requests.size(), 1);
        QVERIFY(m_core->active());
        m_fetcher->answer(status, body);
        // Never inside the reply: the caller has its "checking" first.
        QCOMPARE(verdicts.size(), 0);
        QTRY_COMPARE(verdicts.size(), 1);
        QCOMPARE(verdicts.at(0).at(0).toString(), Paris);
        QCOMPARE(verdicts.at(0).at(1).toString(), decision);
        QCOMPARE(verdicts.at(0).at(2).toString(), reason);
        QCOMPARE(m_core->reasonFor(Paris), reason);
    }

    // Answers given without a fetch.
    void immediateAnswers() {
        QCOMPARE(m_core->gateFor(u"sip:alice@example.org"_s), u"allow"_s);
        QCOMPARE(m_core->gateForAddress(u"sip:alice@example.org"_s), u"allow"_s);
        QVERIFY(!m_core->active());
        m_gate->cache()->store(Paris, R"({"dnc":true})", {});
        QCOMPARE(m_core->gateForAddress(u"<sip:0612345678@example.org>"_s), u"block-dnc"_s);
        QVERIFY(m_core->active());
        QCOMPARE(m_core->dnc(), true);
        QCOMPARE(m_fetcher->requests.size(), 0);
        // No country to place a long number in: no fetch can help.
        PreDialCore stateless(std::make_shared<PreDialGate>(), m_fetcher);
        QCOMPARE(stateless.gateFor(u"0612345678"_s), u"block-unverified"_s);
        QCOMPARE(stateless.reasonFor(QString()), u"Dial it with its country code, or set the line's country."_s);
        QCOMPARE(m_fetcher->requests.size(), 0);
    }

    // Without a fetcher, a check is refused on the next turn of the loop.
    void noFetcher() {
        PreDialCore alone(m_gate, nullptr);
        QSignalSpy verdicts(&alone, &PreDialCore::verdictReady);
        QCOMPARE(alone.gateFor(Paris), u"checking"_s);
        QCOMPARE(verdicts.size(), 0);
        QTRY_COMPARE(verdicts.size(), 1);
        QCOMPARE(verdicts.at(0).at(1).toString(), u"block-unverified"_s);
    }
};

int main(int argc, char **argv) {
    qputenv("TZ", "America/Chicago");
    tzset();
    QCoreApplication app(argc, argv);
    TestPreDialCore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PreDialCore.moc"
