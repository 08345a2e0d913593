// The voicemail REST client against the simulated platform over HTTPS on 127.0.0.1: the token
// read at each request and nothing sent without one, refused origins and empty ids, the request
// paths (ids percent-encoded into one segment, the base URL's own path dropped), statuses as the
// server gave them (redirects not followed), the JSON size cap, the streamed audio with its
// start, blocks and end, the audio cap, and no callback once the client is gone.
#include "core/voicemail/Contract.h"
#include "core/voicemail/HttpVoicemailApi.h"
#include "sim/PlatformSim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;
using VoicemailInbox::ApiReply;
using VoicemailInbox::AudioHandlers;
using VoicemailInbox::HttpVoicemailApi;

namespace {
// What one JSON request answered; calls counts the callbacks.
struct Result {
    // Stays 0 until the callback runs and would pass 1 if it ran twice, so comparing it with 1
    // checks both that an answer came and that no second one had come by then.
    int calls = 0;
    ApiReply reply;
};

// What one audio download reported, in order.
struct Audio {
    // Holds the kinds of callback in order, with a run of blocks folded into one entry, so the
    // expected list does not depend on how the network split the body.
    QStringList events;
    QString mime;
    // Starts at -2 because -1 is a real value here: it is what onStart reports when the answer has
    // no length.
    qint64 total = -2;
    QByteArray bytes;
    int chunks = 0;
    // Starts at -2 so that a download that never ended cannot be mistaken for one refused with 0
    // or -1.
    int doneStatus = -2;
    bool done = false;
};
} // namespace

// Every case shares one running platform, while init() resets its script, its request record and
// the token. Most cases build a client, start a request through list() or audio(), and let a QTRY
// macro run the event loop until the callback has filled the shared record.
class TestHttpVoicemailApi : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    // Clients made without an explicit token pointer read this member through its address, so
    // assigning to it changes what an existing client sends next.
    QByteArray m_token;

    // The client keeps the pointer, not a copy of the token, so the pointed-to array must outlive
    // the client. A null pointer acts as an empty token.
    std::unique_ptr<HttpVoicemailApi> client(const QUrl &base, QByteArray *token,
                                             HttpVoicemailApi::Options options = {}) {
        // The platform's own certificates are set on the by-value copy of the options, so a case
        // only fills in the caps it wants to test.
        options.caCertificates = m_platform.caCertificates();
        return std::make_unique<HttpVoicemailApi>(
            base, [token] { return token ? *token : QByteArray(); }, options);
    }
    std::unique_ptr<HttpVoicemailApi> client(HttpVoicemailApi::Options options = {}) {
        return client(m_platform.httpsUrl(), &m_token, options);
    }

    // The callback owns a share of the record, so an answer that arrives after the test function
    // has returned still writes to live memory.
    static std::shared_ptr<Result> list(HttpVoicemailApi &api) {
        auto result = std::make_shared<Result>();
        api.list([result](const ApiReply &reply) {
            ++result->calls;
            result->reply = reply;
        });
        return result;
    }

    // The three handlers share one record, which also keeps it alive for as long as the client
    // holds any of them.
    static std::shared_ptr<Audio> audio(HttpVoicemailApi &api, const QString &id) {
        auto audio = std::make_shared<Audio>();
        AudioHandlers handlers;
        handlers.onStart = [audio](const QString &mime, qint64 total) {
            audio->events << u"start"_s;
            audio->mime = mime;
            audio->total = total;
        };
        handlers.onChunk = [audio](const QByteArray &block) {
            // Only the first block of a run adds an entry: a start, three blocks and an end are
            // recorded as start, chunk, done, while the bytes of all three are appended below.
            if (audio->events.isEmpty() || audio->events.last() != u"chunk"_s)
                audio->events << u"chunk"_s;
            ++audio->chunks;
            audio->bytes += block;
        };
        handlers.onDone = [audio](const ApiReply &reply) {
            audio->events << u"done"_s;
            audio->doneStatus = reply.status;
            audio->done = true;
        };
        api.streamAudio(id, std::move(handlers));
        return audio;
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
    }

    // Qt Test runs this before each data row as well as each plain case, so scripted answers and
    // recorded requests never carry over and request counts start from zero.
    void init() {
        m_platform.script().clear();
        m_platform.clearRequests();
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        // With an empty token the requests would be refused with -1 before reaching the platform,
        // and the cases would fail for a misleading reason.
        QVERIFY(!m_token.isEmpty());
    }

    void cleanupTestCase() { m_platform.stop(); }

    void paths_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("item");
        QTest::newRow("plain") << u"vm-1"_s << u"/api/phone/v1/voicemail/vm-1"_s;
        // A raw slash would split the id into two path segments. Encoded, a/b c becomes a%2Fb%20c
        // and stays one.
        QTest::newRow("slash and blank") << u"a/b c"_s << u"/api/phone/v1/voicemail/a%2Fb%20c"_s;
        QTest::newRow("unreserved kept") << u"A.z_~-9"_s << u"/api/phone/v1/voicemail/A.z_~-9"_s;
        // The letter is U+00E9, which UTF-8 stores as the two bytes C3 and A9, so it becomes two
        // escapes.
        QTest::newRow("utf-8, upper-case hex") << u"é"_s << u"/api/phone/v1/voicemail/%C3%A9"_s;
    }
    void paths() {
        QFETCH(QString, id);
        QFETCH(QString, item);
        QCOMPARE(VoicemailInbox::Contract::itemPath(id), item);
        QCOMPARE(VoicemailInbox::Contract::audioPath(id), item + u"/audio"_s);
        QCOMPARE(VoicemailInbox::Contract::heardPath(id), item + u"/heard"_s);
    }

    // The list comes with the token of the moment, as the server sent it, never inside the call.
    void listCarriesTheCurrentToken() {
        auto api = client();
        const auto first = list(*api);
        // Nothing has run the event loop since the request was made, so a count above 0 would mean
        // the callback ran inside list().
        QCOMPARE(first->calls, 0);
        QTRY_COMPARE(first->calls, 1);
        QCOMPARE(first->reply.status, 200);
        QVERIFY(first->reply.contentType.startsWith(u"application/json"_s));
        const QJsonObject body = QJsonDocument::fromJson(first->reply.body).object();
        QCOMPARE(body.value(u"items"_s).toArray().size(), 3);
        const auto requests = m_platform.requestsTo(VoicemailInbox::Contract::listPath());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().bearer(), m_token);
        QCOMPARE(requests.first().header("Accept"), QByteArray("application/json"));

        // The client was built before this change. The second request must carry the new token,
        // and the different item count shows that the answer belongs to the other user too.
        m_token = m_platform.sessionTokenFor(u"agent2"_s);
        const auto second = list(*api);
        QTRY_COMPARE(second->calls, 1);
        QCOMPARE(QJsonDocument::fromJson(second->reply.body).object().value(u"items"_s).toArray().size(), 1);
        QCOMPARE(m_platform.requestsTo(VoicemailInbox::Contract::listPath()).last().bearer(), m_token);
    }

    // Refusals come on the next turn and send nothing: a refused origin (0, checked first), no
    // token (-1), an empty id (0).
    void refusals_data() {
        QTest::addColumn<int>("operation"); // 0 list, 1 heard, 2 remove, 3 audio
        QTest::addColumn<bool>("httpOrigin");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        // Both the origin and the token are unacceptable here, so the status shows which check
        // comes first: 0 for the origin, where a token check made earlier would give -1.
        QTest::newRow("http origin, no token") << 0 << true << false << u"vm-1"_s << 0;
        QTest::newRow("http origin, audio") << 3 << true << true << u"vm-1"_s << 0;
        QTest::newRow("no token, list") << 0 << false << false << u"vm-1"_s << -1;
        QTest::newRow("no token, heard") << 1 << false << false << u"vm-1"_s << -1;
        QTest::newRow("no token, remove") << 2 << false << false << u"vm-1"_s << -1;
        QTest::newRow("no token, audio") << 3 << false << false << u"vm-1"_s << -1;
        // The empty-id rows use a good origin and a token, leaving the id as the only reason to
        // refuse.
        QTest::newRow("empty id, heard") << 1 << false << true << QString() << 0;
        QTest::newRow("empty id, remove") << 2 << false << true << QString() << 0;
        QTest::newRow("empty id, audio") << 3 << false << true << QString() << 0;
    }
    void refusals() {
        QFETCH(int, operation);
        QFETCH(bool, httpOrigin);
        QFETCH(bool, withToken);
        QFETCH(QString, id);
        QFETCH(int, status);
        // Declared before the client, and therefore destroyed after it, because the client reads
        // the token through this address.
        QByteArray token = withToken ? m_token : QByteArray();
        auto api = client(httpOrigin ? m_platform.httpUrl() : m_platform.httpsUrl(), &token);
        auto result = std::make_shared<Result>();
        const auto record = [result](const ApiReply &reply) {
            ++result->calls;
            result->reply = reply;
        };
        // Stays null except for the audio operation, and so selects which set of checks runs
        // below.
        std::shared_ptr<Audio> streamed;
        switch (operation) {
        case 0:
            api->list(record);
            break;
        case 1:
            api->markHeard(id, record);
            break;
        case 2:
            api->remove(id, record);
            break;
        default:
            streamed = audio(*api, id);
            break;
        }
        QCOMPARE(result->calls, 0);
        if (streamed) {
            QVERIFY(!streamed->done);
            QTRY_VERIFY(streamed->done);
            // A refused download reports its end alone, with no start before it.
            QCOMPARE(streamed->events, QStringList{u"done"_s});
            QCOMPARE(streamed->doneStatus, status);
        } else {
            QTRY_COMPARE(result->calls, 1);
            QCOMPARE(result->reply.status, status);
            QVERIFY(result->reply.body.isEmpty());
        }
        // Checked only after the refusal has been delivered, so a request sent on the way to it
        // would have had time to show up.
        QVERIFY(m_platform.requests().isEmpty());
    }

    // The base URL's own path is replaced by the request path.
    void baseUrlPathDropped() {
        QUrl base = m_platform.httpsUrl();
        base.setPath(u"/tenant/ignored"_s);
        auto api = client(base, &m_token);
        const auto result = list(*api);
        QTRY_COMPARE(result->calls, 1);
        QCOMPARE(result->reply.status, 200);
        QCOMPARE(m_platform.requests().size(), 1);
        QCOMPARE(m_platform.requests().first().path, u"/api/phone/v1/voicemail"_s);
    }

    void markHeardAndRemove() {
        auto api = client();
        auto heard = std::make_shared<Result>();
        api->markHeard(u"vm-1"_s, [heard](const ApiReply &reply) {
            ++heard->calls;
            heard->reply = reply;
        });
        QTRY_COMPARE(heard->calls, 1);
        QCOMPARE(heard->reply.status, 200);
        const auto post = m_platform.requestsTo(u"/api/phone/v1/voicemail/vm-1/heard"_s);
        QCOMPARE(post.size(), 1);
        QCOMPARE(post.first().method, QByteArray("POST"));
        // The POST has no body, yet it still names a JSON content type.
        QVERIFY(post.first().body.isEmpty());
        QVERIFY(post.first().header("Content-Type").startsWith("application/json"));

        // An id the user does not have: the server's 404, no body.
        auto missing = std::make_shared<Result>();
        api->remove(u"a/b c"_s, [missing](const ApiReply &reply) {
            ++missing->calls;
            missing->reply = reply;
        });
        QTRY_COMPARE(missing->calls, 1);
        QCOMPARE(missing->reply.status, 404);
        QVERIFY(missing->reply.body.isEmpty());
        QCOMPARE(m_platform.requests().last().method, QByteArray("DELETE"));
        // The recorded path is still encoded, which shows that the id went over the wire as one
        // segment and was not encoded twice.
        QCOMPARE(m_platform.requests().last().path, u"/api/phone/v1/voicemail/a%2Fb%20c"_s);
    }

    void redirectNotFollowed() {
        m_platform.script().next("GET", u"/api/phone/v1/voicemail"_s, sim::SimAnswer::redirect("/elsewhere"));
        auto api = client();
        const auto result = list(*api);
        QTRY_COMPARE(result->calls, 1);
        QCOMPARE(result->reply.status, 302);
        QVERIFY(result->reply.body.isEmpty());
        // Following the redirect would have made a second request, to /elsewhere.
        QCOMPARE(m_platform.requests().size(), 1);
    }

    void jsonCap_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("status");
        // The cap is inclusive: 4096 bytes pass with a cap of 4096, and 4097 are refused with
        // status 0.
        QTest::newRow("at the cap") << qint64(4096) << 200;
        QTest::newRow("one byte over") << qint64(4097) << 0;
    }
    void jsonCap() {
        QFETCH(qint64, size);
        QFETCH(int, status);
        HttpVoicemailApi::Options options;
        options.jsonMaxBytes = 4096;
        const QByteArray body = sim::SimAnswer::paddedJson(QJsonObject{{u"items"_s, QJsonArray()}}, size);
        // The rows differ by a single byte, so the padding has to hit the size exactly for the
        // boundary to be tested.
        QCOMPARE(body.size(), size);
        m_platform.script().next("GET", u"/api/phone/v1/voicemail"_s,
                                 sim::SimAnswer::bytes(200, "application/json", body));
        auto api = client(options);
        const auto result = list(*api);
        QTRY_COMPARE(result->calls, 1);
        QCOMPARE(result->reply.status, status);
        // An oversized answer gives an empty body rather than its first 4096 bytes, so callers
        // never parse truncated JSON.
        QCOMPARE(result->reply.body, status == 200 ? body : QByteArray());
    }

    // The message streams as the server sends it: one start with type and length, the blocks
    // in order, then the end.
    void audioStreams() {
        auto api = client();
        const auto streamed = audio(*api, u"vm-1"_s);
        QVERIFY(!streamed->done);
        QTRY_VERIFY(streamed->done);
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        QCOMPARE(streamed->events, (QStringList{u"start"_s, u"chunk"_s, u"done"_s}));
        QCOMPARE(streamed->doneStatus, 200);
        QVERIFY(streamed->mime.startsWith(u"audio/wav"_s));
        // The length announced at the start must equal the bytes that actually arrived.
        QCOMPARE(streamed->total, streamed->bytes.size());
        QVERIFY(streamed->bytes.startsWith("RIFF"));
        QCOMPARE(m_platform.requests().last().header("Accept"), QByteArray("audio/*"));
    }

    void audioFailures_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("noLength");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("events");
        // The cap is 25 * 1024 * 1024 bytes, far from being reached here, so the 404 alone ends
        // the download.
        QTest::newRow("not found") << u"vm-none"_s << qint64(26214400) << false << 404 << QStringList{u"done"_s};
        // The announced length is already above 1000, so the download ends with 0 before any start
        // or block is reported.
        QTest::newRow("announced over the cap") << u"vm-1"_s << qint64(1000) << false << 0 << QStringList{u"done"_s};
        QTest::newRow("received over the cap") << u"vm-1"_s << qint64(1000) << true << 0
                                               << QStringList{u"start"_s, u"chunk"_s, u"done"_s};
    }
    void audioFailures() {
        QFETCH(QString, id);
        QFETCH(qint64, cap);
        QFETCH(bool, noLength);
        QFETCH(int, status);
        QFETCH(QStringList, events);
        if (noLength) {
            // Without a length the cap is found while reading: blocks up to it are passed on.
            sim::SimAnswer pieces;
            pieces.noContentLength = true;
            // Two pieces make 800 bytes and fit under the cap of 1000; the third would make 1200,
            // so the limit is crossed in the middle of the stream.
            pieces.trickleBytes = 400;
            pieces.trickleIntervalMs = 20;
            m_platform.script().add("GET", u"/api/phone/v1/voicemail/*/audio"_s, pieces, 1, true);
        }
        HttpVoicemailApi::Options options;
        options.audioMaxBytes = cap;
        auto api = client(options);
        const auto streamed = audio(*api, id);
        QTRY_VERIFY(streamed->done);
        QCOMPARE(streamed->doneStatus, status);
        if (noLength) {
            QCOMPARE(streamed->events.first(), u"start"_s);
            QCOMPARE(streamed->events.last(), u"done"_s);
            QCOMPARE(streamed->total, -1);
            // Blocks passed on before the cap was found stay with the receiver, but their sum
            // never exceeds it. A receiver must therefore be ready for status 0 after it has
            // already taken audio.
            QVERIFY(streamed->bytes.size() <= cap);
        } else {
            QCOMPARE(streamed->events, events);
            QVERIFY(streamed->bytes.isEmpty());
        }
    }

    // A client destroyed with a request pending never calls back.
    void destroyedClientNeverCallsBack() {
        m_platform.script().delay("GET", u"/api/phone/v1/voicemail"_s, 300);
        auto api = client();
        const auto result = list(*api);
        // Waits until the platform has the request, so that the client is destroyed with an answer
        // outstanding and not before anything was sent.
        QTRY_COMPARE(m_platform.requestsTo(VoicemailInbox::Contract::listPath()).size(), 1);
        api.reset();
        // Waits for twice the 300 ms delay, so the answer would have come by now. The record is
        // still held here, so a stray callback would be counted.
        QTest::qWait(600);
        QCOMPARE(result->calls, 0);
    }
};

// The generated main creates a QCoreApplication, which provides the event loop for the network
// without needing a display.
QTEST_GUILESS_MAIN(TestHttpVoicemailApi)
#include "tst_HttpVoicemailApi.moc"
