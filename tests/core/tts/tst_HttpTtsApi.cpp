// The text-to-speech and greeting client against the simulated platform over HTTPS on
// 127.0.0.1: each operation's method, path, body, headers and idempotency key; the local
// refusals (origin, no session) answered later without traffic; the status-to-sentence table;
// redirects not followed; the body cap; the transfer time-out; WAV replies raw and in base64
// and the refused ones; no callback once the client is gone.
#include "core/tts/HttpTtsApi.h"
#include "core/tts/TtsWav.h"
#include "sim/PlatformSim.h"
#include "sim/SimWav.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// What a callback has delivered so far. The count tells "not answered yet" from an answer, which a
// default result alone could not.
struct Outcome {
    int calls = 0;
    Tts::Result result;
};
using Operation = std::function<void(HttpTtsApi &, Tts::Api::Callback)>;

const QString VoicesPath = u"/api/phone/v1/tts/voices"_s;
const QString PreviewPath = u"/api/phone/v1/tts/preview"_s;
const QString MessagePath = u"/api/phone/v1/tts/drop-message"_s;
const QString GreetingPath = u"/api/phone/v1/voicemail/greeting"_s;
} // namespace

// Tests script the simulator, build a client, run an operation picked by name, then compare the
// result and the requests the simulator recorded. The simulator lives as long as the test object,
// while its script, its recorded requests and the token are reset before each test and each data
// row.
class TestHttpTtsApi : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    // Clients read this through a lambda that captures the test object, so a change also reaches
    // clients already built. An empty value stands for having no session.
    QByteArray m_token;

    // The simulator's certificates are put into every client's options, whatever the caller
    // passed, so that the TLS handshake with it can succeed.
    std::unique_ptr<HttpTtsApi> client(const QUrl &base, HttpTtsApi::Options options = {}) {
        options.caCertificates = m_platform.caCertificates();
        return std::make_unique<HttpTtsApi>(base, [this] { return m_token; }, options);
    }
    std::unique_ptr<HttpTtsApi> client(HttpTtsApi::Options options = {}) {
        return client(m_platform.httpsUrl(), options);
    }

    // Starts the operation and returns without waiting. The callback shares ownership of the
    // outcome, so a late call still writes to a live object even if the test function has already
    // returned.
    static std::shared_ptr<Outcome> run(HttpTtsApi &api, const Operation &operation) {
        auto outcome = std::make_shared<Outcome>();
        operation(api, [outcome](const Tts::Result &result) {
            ++outcome->calls;
            outcome->result = result;
        });
        return outcome;
    }
    // Runs one operation to its answer; the callback must not come inside the call.
    Tts::Result answer(HttpTtsApi &api, const Operation &operation) {
        const auto outcome = run(api, operation);
        // On failure the QtTest macros leave the enclosing function with a plain return, which
        // does not compile in a function that returns a value; hence the void lambda. After a
        // failed check the caller still gets a result, possibly a default one, and runs on.
        [&] {
            QCOMPARE(outcome->calls, 0);
            // The wait runs the event loop, which is what lets the network reply or the queued
            // refusal arrive.
            QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 20000);
        }();
        return outcome->result;
    }

    // Data rows pick an operation by these names. A misspelt name makes value() return an empty
    // std::function, and calling that throws std::bad_function_call. The arguments and keys used
    // here are repeated as expected values in requestsAsSent_data, so the two change together.
    static QMap<QString, Operation> operations() {
        return {
            {u"voices"_s, [](HttpTtsApi &a, Tts::Api::Callback c) { a.voices(c); }},
            {u"preview"_s, [](HttpTtsApi &a, Tts::Api::Callback c) { a.preview(u"Hi"_s, u"en-us-ava"_s, u"en-US"_s, c); }},
            {u"dropMessage"_s,
             [](HttpTtsApi &a, Tts::Api::Callback c) { a.dropMessage(u"Hi"_s, u"en-us-ava"_s, u"en-US"_s, c); }},
            {u"greetingState"_s, [](HttpTtsApi &a, Tts::Api::Callback c) { a.greetingState(u"busy"_s, c); }},
            {u"applyGreeting"_s,
             [](HttpTtsApi &a, Tts::Api::Callback c) {
                 a.applyGreeting(u"busy"_s, u"Hi"_s, u"en-us-ava"_s, u"en-US"_s, u"key-apply"_s, c);
             }},
            {u"revertGreeting"_s, [](HttpTtsApi &a, Tts::Api::Callback c) { a.revertGreeting(u"busy"_s, u"key-revert"_s, c); }},
            {u"removeGreeting"_s, [](HttpTtsApi &a, Tts::Api::Callback c) { a.removeGreeting(u"busy"_s, u"key-remove"_s, c); }},
        };
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
    }
    // Runs before every data row as well. It removes leftovers such as the standing rule to drop
    // connections from transportFailures, lets request counts start at zero, and restores the
    // token that some tests clear.
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        QVERIFY(!m_token.isEmpty());
    }

    // Each operation's request as the platform received it: the fault would be a wrong verb,
    // path, body, Accept, a key sent where none belongs, or a missing one.
    void requestsAsSent_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QByteArray>("key");
        const QByteArray json = "application/json";
        // Both synthesis operations ask for audio first but take JSON too, since speech may also
        // come as base64 inside an object and errors come as JSON.
        const QByteArray wav = "audio/wav, application/json";
        const QJsonObject speech{{u"text"_s, u"Hi"_s}, {u"voice"_s, u"en-us-ava"_s}, {u"language"_s, u"en-US"_s}};
        QTest::newRow("voices") << u"voices"_s << QByteArray("GET") << VoicesPath << QString() << QJsonObject() << json
                                << QByteArray();
        QTest::newRow("preview") << u"preview"_s << QByteArray("POST") << PreviewPath << QString() << speech << wav
                                 << QByteArray();
        QTest::newRow("drop message") << u"dropMessage"_s << QByteArray("POST") << MessagePath << QString() << speech
                                      << wav << QByteArray();
        QTest::newRow("greeting state") << u"greetingState"_s << QByteArray("GET") << GreetingPath << u"type=busy"_s
                                        << QJsonObject() << json << QByteArray();
        // Applying sends the three speech fields plus the greeting type in one body, while reading
        // the state carries the type in the query.
        QJsonObject apply = speech;
        apply.insert(u"type"_s, u"busy"_s);
        QTest::newRow("apply") << u"applyGreeting"_s << QByteArray("PUT") << GreetingPath << QString() << apply << json
                               << QByteArray("key-apply");
        QTest::newRow("revert") << u"revertGreeting"_s << QByteArray("POST") << GreetingPath + u"/revert"_s << QString()
                                << QJsonObject{{u"type"_s, u"busy"_s}} << json << QByteArray("key-revert");
        QTest::newRow("remove") << u"removeGreeting"_s << QByteArray("POST") << GreetingPath + u"/remove"_s << QString()
                                << QJsonObject{{u"type"_s, u"busy"_s}} << json << QByteArray("key-remove");
    }
    void requestsAsSent() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QJsonObject, body);
        QFETCH(QByteArray, accept);
        QFETCH(QByteArray, key);
        // A base URL with a path of its own names the server root only.
        auto api = client(QUrl(m_platform.httpsUrl().toString() + u"/ignored/prefix"_s));
        const Tts::Result result = answer(*api, operations().value(operation));
        // Nothing is scripted here, so the simulator's own handlers must accept each request as
        // well.
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(result.message.isEmpty());
        const auto requests = m_platform.requests();
        QCOMPARE(requests.size(), 1);
        const sim::SimRequest &r = requests.first();
        QCOMPARE(r.method, method);
        // With a base ending in /ignored/prefix the voices request must still arrive at
        // /api/phone/v1/tts/voices, with no trace of the prefix.
        QCOMPARE(QUrl(r.path).path(), path);
        QCOMPARE(r.query.toString(), query);
        QCOMPARE(r.header("Authorization"), "Bearer " + m_token);
        QCOMPARE(r.header("Accept"), accept);
        // Presence is checked apart from the value, because a header sent empty would compare
        // equal to an empty expected key.
        QCOMPARE(r.hasHeader("Idempotency-Key"), !key.isEmpty());
        QCOMPARE(r.header("Idempotency-Key"), key);
        if (body.isEmpty()) {
            QVERIFY(r.body.isEmpty());
            QVERIFY(!r.hasHeader("Content-Type"));
        } else {
            QCOMPARE(r.header("Content-Type"), "application/json");
            // A body that is not a JSON object turns into an empty one here, which cannot equal
            // the non-empty expectation of this branch.
            QCOMPARE(r.jsonObject().value_or(QJsonObject()), body);
            // This works because no value in the expected bodies holds a blank. A sample text such
            // as "Hi there" in operations() would make it fail.
            QVERIFY(!r.body.contains(' ')); // compact
        }
    }

    // An empty key leaves the header out rather than sending it empty.
    void emptyKeyOmitsHeader() {
        auto api = client();
        // The scripted reply keeps the test independent of how the simulator treats a revert that
        // has no key.
        m_platform.script().next("POST", GreetingPath + u"/revert"_s, sim::SimAnswer::json(200, {}));
        answer(*api, [](HttpTtsApi &a, Tts::Api::Callback c) { a.revertGreeting(u"busy"_s, QString(), c); });
        QVERIFY(!m_platform.requests().first().hasHeader("Idempotency-Key"));
    }

    // A type cannot add a parameter of its own to the query.
    void typeIsPercentEncoded() {
        auto api = client();
        m_platform.script().next("GET", GreetingPath, sim::SimAnswer::json(200, {}));
        answer(*api, [](HttpTtsApi &a, Tts::Api::Callback c) { a.greetingState(u"a b&type=name"_s, c); });
        const sim::SimRequest r = m_platform.requests().first();
        // Left unencoded, the ampersand would split the value into type=a b and type=name, giving
        // two items instead of one.
        QCOMPARE(r.query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(r.query.queryItemValue(u"type"_s, QUrl::FullyDecoded), u"a b&type=name"_s);
    }

    // Refused before sending, later, without traffic: a base that is not https with a host,
    // and no session token.
    void localRefusals_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("networkError");
        QTest::addColumn<QString>("message");
        QTest::newRow("http") << u"http://127.0.0.1:1"_s << true << 0 << u"This service is not available."_s;
        // The scheme is right but the host is empty, so checking the scheme alone would let this
        // one through.
        QTest::newRow("no host") << u"https:///api"_s << true << 0 << u"This service is not available."_s;
        // An empty base selects the simulator's own address, which leaves the missing token as the
        // only ground for refusal. The 204 is the value of
        // QNetworkReply::AuthenticationRequiredError.
        QTest::newRow("no token") << QString() << false << 204 << u"Sign in to use AI voices."_s;
    }
    void localRefusals() {
        QFETCH(QString, base);
        QFETCH(bool, token);
        QFETCH(int, networkError);
        QFETCH(QString, message);
        if (!token)
            m_token.clear();
        auto api = client(base.isEmpty() ? m_platform.httpsUrl() : QUrl(base));
        for (const auto &[name, operation] : operations().asKeyValueRange()) {
            const Tts::Result result = answer(*api, operation);
            QVERIFY2(!result.ok, qPrintable(name));
            // Status 0 means that no HTTP answer was received; transport failures report it too.
            QCOMPARE(result.status, 0);
            QCOMPARE(result.networkError, networkError);
            QCOMPARE(result.message, message);
            QVERIFY(result.body.isEmpty());
        }
        // Counted after the loop, so one request from any of the operations fails the row.
        QCOMPARE(m_platform.requests().size(), 0);
    }

    // Every failure is worded for the user; the key reuse text wins over the status.
    void statusToSentence_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("message");
        const QJsonObject reused{{u"error"_s, u"idempotency_key_reused"_s}};
        QTest::newRow("401") << 401 << QJsonObject() << u"Your sign-in has expired. Sign in again."_s;
        QTest::newRow("403") << 403 << QJsonObject() << u"Your organization does not allow this change."_s;
        QTest::newRow("404") << 404 << QJsonObject() << u"This service is not available for your line yet."_s;
        QTest::newRow("408") << 408 << QJsonObject() << u"The server is busy. Try again in a moment."_s;
        QTest::newRow("429") << 429 << QJsonObject() << u"The server is busy. Try again in a moment."_s;
        QTest::newRow("409") << 409 << QJsonObject() << u"The server refused the request (error 409)."_s;
        QTest::newRow("409 reused") << 409 << reused << u"This change was already sent with different content. Start again."_s;
        QTest::newRow("422") << 422 << QJsonObject()
                             << u"The text or voice was refused. Change the text and try again."_s;
        QTest::newRow("422 reused") << 422 << reused
                                    << u"This change was already sent with different content. Start again."_s;
        QTest::newRow("413") << 413 << QJsonObject() << u"The text is too long."_s;
        QTest::newRow("500") << 500 << QJsonObject() << u"The service has a problem right now. Try again later."_s;
        QTest::newRow("503") << 503 << QJsonObject() << u"The service has a problem right now. Try again later."_s;
        // Statuses without a sentence of their own, here 400, 302 and a plain 409, share a general
        // one that shows the number.
        QTest::newRow("400") << 400 << QJsonObject() << u"The server refused the request (error 400)."_s;
        QTest::newRow("302") << 302 << QJsonObject() << u"The server refused the request (error 302)."_s;
    }
    void statusToSentence() {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        QFETCH(QString, message);
        auto api = client();
        // The redirect points to a path on this same simulator, so following it would show up as a
        // second recorded request.
        sim::SimAnswer reply = status == 302 ? sim::SimAnswer::redirect(m_platform.httpsUrl().toString().toUtf8() + "/api/phone/v1/tts/voices")
                                             : sim::SimAnswer::json(status, body);
        m_platform.script().next("PUT", GreetingPath, reply);
        const Tts::Result result = answer(*api, operations().value(u"applyGreeting"_s));
        QVERIFY(!result.ok);
        QCOMPARE(result.status, status);
        QCOMPARE(result.message, message);
        // The error object reaches the caller even on failure; rows with no error code expect an
        // empty one.
        QCOMPARE(result.json, body);
        QCOMPARE(m_platform.requests().size(), 1); // a redirect is not followed
    }

    // Failures before any HTTP status: a time-out and a dropped connection.
    void transportFailures() {
        HttpTtsApi::Options quick;
        // The limit is a tenth of the 3000 ms delay scripted below, so the client gives up long
        // before the reply is due.
        quick.lookupTimeoutMs = 300;
        auto api = client(quick);
        sim::SimAnswer slow = sim::SimAnswer::json(200, {{u"voices"_s, QJsonArray()}});
        slow.delayMs = 3000;
        m_platform.script().next("GET", VoicesPath, slow);
        Tts::Result result = answer(*api, operations().value(u"voices"_s));
        QCOMPARE(result.status, 0);
        // These are the values of QNetworkReply::TimeoutError and OperationCanceledError. Either
        // may stand for the expired limit, and the sentence must be the same for both.
        QVERIFY(result.networkError == 4 || result.networkError == 5);
        QCOMPARE(result.message, u"The server took too long to answer. Check your connection and try again."_s);

        // With the usual time limit: a loaded machine's handshake alone can outlast the short one.
        sim::SimAnswer dropped;
        dropped.dropConnection = true;
        // A standing rule rather than a single answer, so that a repeated attempt by the network
        // layer would be dropped too.
        m_platform.script().always("GET", VoicesPath, dropped);
        auto patient = client();
        result = answer(*patient, operations().value(u"voices"_s));
        QCOMPARE(result.status, 0);
        // The exact code is left open; what counts is that it is set and that the sentence differs
        // from the time-out's.
        QVERIFY(result.networkError != 0);
        QCOMPARE(result.message, u"Could not reach the server. Check your connection and try again."_s);
    }

    // The body is kept up to 16 MiB: at the cap whole, one byte over cut at the cap.
    void bodyCap_data() {
        QTest::addColumn<qint64>("size");
        QTest::newRow("at the cap") << HttpTtsApi::MaxBodyBytes;
        QTest::newRow("one byte over") << HttpTtsApi::MaxBodyBytes + 1;
    }
    void bodyCap() {
        QFETCH(qint64, size);
        auto api = client();
        QByteArray big(size, 'x');
        // Four bytes replace four, so the size stays exact. The RIFF start marks the body as
        // audio, which is why the result's JSON must be empty.
        big.replace(0, 4, "RIFF");
        m_platform.script().next("POST", PreviewPath, sim::SimAnswer::bytes(200, "audio/wav", big));
        const Tts::Result result = answer(*api, operations().value(u"preview"_s));
        // Going over the cap is not reported as a failure: the result is still ok and holds the
        // first MaxBodyBytes bytes, so the one extra byte is lost without a message.
        QVERIFY(result.ok);
        QCOMPARE(result.body.size(), HttpTtsApi::MaxBodyBytes);
        QCOMPARE(result.body, big.left(HttpTtsApi::MaxBodyBytes));
        QVERIFY(result.json.isEmpty());
    }

    // What a synthesis answers, read by the WAV reader: the simulator's own WAV, raw or in
    // base64 under "wav" or "audio", and replies that carry no playable WAV.
    void synthesisReplies_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        // The same tone is generated again in synthesisReplies for the comparison, so its two
        // arguments must match there.
        const QByteArray wav = sim::SimWav::tone(440, 300);
        const auto json = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
        const QString b64 = QString::fromLatin1(wav.toBase64());
        QTest::newRow("raw") << QByteArray("audio/wav") << wav << true;
        QTest::newRow("base64 wav") << QByteArray("application/json") << json({{u"wav"_s, b64}}) << true;
        // An unusable "wav" does not end the search: the reader goes on to "audio". The next row
        // shows the same for an empty string.
        QTest::newRow("bad wav, good audio")
            << QByteArray("application/json") << json({{u"wav"_s, u"not*base64"_s}, {u"audio"_s, b64}}) << true;
        QTest::newRow("empty wav, good audio")
            << QByteArray("application/json") << json({{u"wav"_s, QString()}, {u"audio"_s, b64}}) << true;
        // One blank after the eighth character is enough for refusal, so the decoding has to be
        // strict rather than skip foreign characters.
        QTest::newRow("base64 with blank") << QByteArray("application/json") << json({{u"wav"_s, b64.left(8) + u' ' + b64.mid(8)}})
                                           << false;
        QTest::newRow("riff not a wav") << QByteArray("audio/wav") << QByteArray("RIFF{\"wav\":\"x\"}") << false;
        QTest::newRow("json without audio") << QByteArray("application/json") << json({{u"ok"_s, true}}) << false;
        // The base64 is valid but decodes to "hello", so the decoded bytes must themselves be
        // checked for being a WAV.
        QTest::newRow("base64 of text") << QByteArray("application/json")
                                        << json({{u"wav"_s, QString::fromLatin1(QByteArray("hello").toBase64())}}) << false;
    }
    void synthesisReplies() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        auto api = client();
        m_platform.script().next("POST", MessagePath, sim::SimAnswer::bytes(200, contentType, body));
        const Tts::Result result = answer(*api, operations().value(u"dropMessage"_s));
        // True for the refused rows as well: ok speaks of the HTTP exchange only. Whether there is
        // anything to play is known only after TtsWav::fromResponse.
        QVERIFY(result.ok);
        QCOMPARE(result.body, body);
        // Compares two truths: a body starting with RIFF must leave the JSON empty, and one that
        // does not must have been parsed into a non-empty object.
        QCOMPARE(body.startsWith("RIFF"), result.json.isEmpty());
        const std::optional<QByteArray> wav = TtsWav::fromResponse(result.body);
        QCOMPARE(wav.has_value(), accepted);
        if (accepted)
            QCOMPARE(*wav, sim::SimWav::tone(440, 300));
    }

    // The simulator's own synthesis, unscripted, is accepted as it comes.
    void simulatorSynthesis() {
        auto api = client();
        const Tts::Result result = answer(*api, operations().value(u"preview"_s));
        QVERIFY(result.ok);
        QVERIFY(TtsWav::fromResponse(result.body).has_value());
    }

    // A failed synthesis's JSON error body is still read.
    void failedSynthesisKeepsJson() {
        auto api = client();
        m_platform.script().next("POST", PreviewPath, sim::SimAnswer::error(413, u"text_too_long"_s));
        const Tts::Result result = answer(*api, operations().value(u"preview"_s));
        QCOMPARE(result.status, 413);
        // The server's code stays available in the JSON, while the message holds the sentence for
        // the user.
        QCOMPARE(result.json.value(u"error"_s).toString(), u"text_too_long"_s);
        QCOMPARE(result.message, u"The text is too long."_s);
    }

    // Destroying the client ends its requests without a callback.
    void noCallbackOnceGone() {
        auto api = client();
        m_platform.script().delay("GET", VoicesPath, 500);
        const auto outcome = run(*api, operations().value(u"voices"_s));
        // Waits until the simulator holds the request, so that the client is destroyed with a
        // reply pending and not before anything was sent.
        QTRY_COMPARE(m_platform.requests().size(), 1);
        m_token.clear();
        // The refusal is queued for the event loop. Nothing may run the loop between this call and
        // the reset, or the callback would arrive rightly and the check would fail.
        const auto unsent = run(*api, operations().value(u"voices"_s)); // refused on the next turn
        api.reset();
        // Past the delayed answer: it would have arrived by now.
        QTest::qWait(800);
        // Both outcomes are still valid here, since the test holds its own share of them after the
        // client is gone.
        QCOMPARE(outcome->calls, 0);
        QCOMPARE(unsent->calls, 0);
    }
};

// Supplies a QCoreApplication without a GUI; its event loop drives the network replies and the
// waits above.
QTEST_GUILESS_MAIN(TestHttpTtsApi)
#include "tst_HttpTtsApi.moc"
