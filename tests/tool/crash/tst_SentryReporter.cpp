// Crash reporting's life cycle over the kit with a recording service stand-in: nothing starts,
// is kept or leaves without consent and a DSN; reports carry their tags; stored dumps are
// filtered, sent once and deleted only after their flush, or deleted unsent without consent;
// queued envelopes that could carry unfiltered data are deleted before the kit starts; and the
// diagnostics upload sends the scrubbed text once, from a folder of its own.
#include "MinidumpYaml.h"
#include "RecordingTransport.h"
#include "tool/crash/SentryGate.h"
#include "tool/crash/SentryMinidump.h"
#include "tool/crash/SentryReporter.h"
#include "tool/crash/SentryScrub.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using namespace Qt::StringLiterals;

namespace {

// Well formed, with a key before the host and a project number at the end; rows that need a
// refused DSN leave out one of these. The recording transport takes the place of the network.
const QString Dsn = u"https://0123456789abcdef0123456789abcdef@reports.example.net/42"_s;

// The tool runs once and the bytes are reused by every later call. A failure gives an empty array
// and drops the error text, which is why initTestCase checks the result first.
QByteArray validDump() {
    QString error;
    static const QByteArray bytes = MinidumpYaml::toBytes(MinidumpYaml::yaml({}), &error);
    return bytes;
}

// Creates the parent folders as needed, so a test can lay out a nested tree with one call for each
// file. A short write counts as failure.
bool write(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both read as empty, so callers compare with content that is not
// empty.
QByteArray read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below the folder, relative, sorted.
QStringList tree(const QString &root) {
    // Hidden files are listed so that nothing left behind goes unseen. Folders are not listed, and
    // a root that does not exist gives an empty list. The iterator promises no order, hence the
    // sort.
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Builds a header line, then for each item its own header line and payload, with a line feed
// between items. The tail follows the last payload only, so a row can end the file without a line
// feed or with a stray byte. Without items the tail is ignored and just the header line remains.
QByteArray envelope(const QList<std::pair<QByteArray, QByteArray>> &items, const QByteArray &tail = "\n") {
    QByteArray bytes = "{\"event_id\":\"0\"}\n";
    for (qsizetype k = 0; k < items.size(); ++k) {
        bytes += items[k].first + '\n' + items[k].second;
        if (k + 1 < items.size())
            bytes += '\n';
    }
    if (!items.isEmpty())
        bytes += tail;
    return bytes;
}

// The length is the caller's claim and is not checked against a payload, so rows can state a wrong
// one.
QByteArray itemHeader(const QByteArray &type, qsizetype length, const QByteArray &attachmentType = {}) {
    QByteArray header = "{\"type\":\"" + type + "\",\"length\":" + QByteArray::number(length);
    if (!attachmentType.isEmpty())
        header += ",\"attachment_type\":\"" + attachmentType + "\"";
    return header + "}";
}

// Returns the first event item, or an empty object when the envelope has none; the field
// comparisons then fail instead of crashing.
QJsonObject eventOf(const QByteArray &envelopeBytes) {
    for (const EnvelopeItem &item : envelopeItems(envelopeBytes))
        if (item.header.value(u"type"_s).toString() == u"event"_s)
            return QJsonDocument::fromJson(item.payload).object();
    return {};
}

} // namespace

// Drives the reporter's process-wide state, so order matters: init makes a new folder and clears
// the record, the edge host and the secrets; cleanup withdraws the reporter before the next init
// deletes the old folder. A session still open at that point would write into a folder that is
// gone and into a record being reset.
class TestSentryReporter : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // The transport gets the address of this member, so it must stay in place as long as a session
    // runs.
    TransportRecord m_record;

    QString database() const { return m_root->filePath(u"sentry"_s); }
    // Depends on m_root, so it may be called only after init. It changes nothing in the test
    // object, which lets twoUploads call it from two threads.
    SentryReporter::Options options(bool consent = true) {
        SentryReporter::Options o;
        o.dsn = Dsn;
        o.consent = consent;
        o.databasePath = database();
        o.release = u"1.2.3"_s;
        o.environment = u"beta"_s;
        o.transportFactory = &recordingTransport;
        o.transportUserData = &m_record;
        return o;
    }

private slots:
    // When this fails Qt Test runs none of the tests, so a missing tool shows up as one clear
    // message and not as many odd failures.
    void initTestCase() { QVERIFY2(!validDump().isEmpty(), "yaml2obj made no dump"); }
    void init() {
        // Assigning the new folder destroys the previous one, which removes its files from disk.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_record.reset();
        SentryReporter::setEdgeHost(QString());
        SentryScrub::resetPriming();
    }
    // Runs after a failed test as well, so one failure does not leave a session open for the next
    // row.
    void cleanup() {
        SentryReporter::withdraw(options(false));
        QVERIFY(!SentryReporter::isActive());
    }

    void gate_data() {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("DSN and consent") << Dsn << true << true << true;
        QTest::newRow("no consent") << Dsn << false << true << false;
        QTest::newRow("blank DSN") << u"  \t"_s << true << false << false;
        QTest::newRow("empty DSN") << QString() << true << false << false;
    }
    void gate() {
        QFETCH(QString, dsn);
        QFETCH(bool, consent);
        QFETCH(bool, present);
        QFETCH(bool, enabled);
        QCOMPARE(SentryGate::compiledDsnPresent(dsn), present);
        QCOMPARE(SentryGate::reportingEnabled(dsn, consent), enabled);
        // The callback is a lambda without captures, passed with a separate user pointer, so it
        // can only reach a static list. The list outlives the row and must be cleared each time.
        static QByteArrayList calls;
        calls.clear();
        const auto init = [](const QByteArray &given, void *) {
            calls << given;
            return true;
        };
        // The DSN goes in with blanks around it, and the callback must get it trimmed, exactly
        // once, or not be called at all when the gate is closed.
        QCOMPARE(SentryGate::activate(u"  "_s + dsn + u" "_s, consent, init, nullptr), enabled);
        QCOMPARE(calls, enabled ? QByteArrayList{dsn.toUtf8()} : QByteArrayList{});
        // Without a callback there is nothing to activate, so the answer is false even with
        // consent and a DSN.
        QVERIFY(!SentryGate::activate(dsn, consent, nullptr, nullptr));
    }

    // Without consent, a DSN or a database nothing starts, no transport is made and nothing is
    // kept or captured.
    void nothingWithoutConsent_data() {
        QTest::addColumn<bool>("consent");
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<bool>("database");
        QTest::newRow("no consent") << false << Dsn << true;
        QTest::newRow("blank DSN") << true << u" "_s << true;
        QTest::newRow("no database") << true << Dsn << false;
        // Consent, database and a DSN that is not blank are all given here, so the refusal comes
        // from the form of the DSN alone.
        QTest::newRow("DSN without key") << true << u"https://reports.example.net/42"_s << true;
    }
    void nothingWithoutConsent() {
        QFETCH(bool, consent);
        QFETCH(QString, dsn);
        QFETCH(bool, database);
        SentryReporter::Options o = options(consent);
        o.dsn = dsn;
        if (!database)
            o.databasePath.clear();
        QVERIFY(!SentryReporter::start(o));
        QVERIFY(!SentryReporter::isActive());
        // These calls must do nothing when no session runs, because callers report errors without
        // knowing whether reporting is on. Flushing then answers false, and a count of zero shows
        // that the transport factory was never called.
        SentryReporter::addErrorBreadcrumb(u"sip"_s, u"lost"_s);
        SentryReporter::captureError(u"qml"_s, u"lost"_s);
        SentryReporter::captureFatal(u"qt"_s, u"lost"_s);
        QVERIFY(!SentryReporter::flush(100));
        QVERIFY(SentryReporter::breadcrumbs().isEmpty());
        QCOMPARE(m_record.made.load(), 0);
        QVERIFY(m_record.sent().isEmpty());
    }

    // A report carries the release, the channel, the os and the edge tag, with the breadcrumbs
    // gathered before it, every text scrubbed.
    void reportsCarryTagsAndBreadcrumbs() {
        SentryReporter::setEdgeHost(u" edge-eu1.example.org "_s);
        QVERIFY(SentryReporter::start(options()));
        QVERIFY(SentryReporter::start(options())); // a second start changes nothing
        // The second start answers true as well, but the count shows that it made no second
        // transport.
        QCOMPARE(m_record.made.load(), 1);
        SentryReporter::addErrorBreadcrumb(u"sip"_s, u"no answer from sip:+14155550123@example.com"_s);
        SentryReporter::captureError(u"qml"_s, u"QML object creation failed: password=hunter2"_s);
        // A negative time-out may give either answer; what matters is that it does no harm and
        // that a normal flush succeeds afterwards.
        QVERIFY(SentryReporter::flush(-5) || SentryReporter::flush(5000));
        QVERIFY(SentryReporter::flush(5000));
        const QByteArrayList sent = m_record.sent();
        QCOMPARE(sent.size(), 1);
        const QJsonObject event = eventOf(sent.first());
        QCOMPARE(event.value(u"level"_s).toString(), u"error"_s);
        QCOMPARE(event.value(u"logger"_s).toString(), u"qml"_s);
        // The password was never remembered as a secret, so it is the pattern rule that replaces
        // the value and leaves its name.
        QCOMPARE(event.value(u"message"_s).toObject().value(u"formatted"_s).toString(),
                 u"QML object creation failed: password=[token]"_s);
        QCOMPARE(event.value(u"release"_s).toString(), u"1.2.3"_s);
        const QJsonObject tags = event.value(u"tags"_s).toObject();
        // The environment given in the options arrives as the channel tag.
        QCOMPARE(tags.value(u"channel"_s).toString(), u"beta"_s);
        QCOMPARE(tags.value(u"os"_s).toString(), QSysInfo::prettyProductName());
        QCOMPARE(tags.value(u"edge"_s).toString(), u"edge-eu1.example.org"_s);
        const QJsonArray crumbs = event.value(u"breadcrumbs"_s).toArray();
        QCOMPARE(crumbs.size(), 1);
        // Of the 11 digits the first seven become stars and the last four stay readable, as does
        // the host.
        QCOMPARE(crumbs[0].toObject().value(u"message"_s).toString(), u"no answer from sip:+*******0123@example.com"_s);
        QCOMPARE(crumbs[0].toObject().value(u"level"_s).toString(), u"error"_s);

        // An address as the edge host removes the tag.
        SentryReporter::setEdgeHost(u"192.0.2.7"_s);
        // No flush follows before the record is read, so captureFatal itself has to wait until the
        // event is delivered. A process about to end gets no later chance.
        SentryReporter::captureFatal(u"qt"_s, u"fatal at 10.1.2.3"_s);
        const QByteArrayList after = m_record.sent();
        QCOMPARE(after.size(), 2);
        const QJsonObject fatal = eventOf(after.last());
        QCOMPARE(fatal.value(u"level"_s).toString(), u"fatal"_s);
        QVERIFY(!fatal.value(u"tags"_s).toObject().contains(u"edge"_s));
        QCOMPARE(fatal.value(u"message"_s).toObject().value(u"formatted"_s).toString(), u"fatal at [ip]"_s);

        // Withdrawn: nothing more is kept or sent, and a later start begins afresh.
        SentryReporter::withdraw(options(false));
        SentryReporter::addErrorBreadcrumb(u"sip"_s, u"after"_s);
        QVERIFY(SentryReporter::breadcrumbs().isEmpty());
        // The same process can start again after a withdrawal. The second transport and the empty
        // breadcrumb list show a new session rather than the old one resumed.
        QVERIFY(SentryReporter::start(options()));
        QCOMPARE(m_record.made.load(), 2);
        QVERIFY(SentryReporter::breadcrumbs().isEmpty());
    }

    // The stored dumps as a start finds them: each row a tree of files, and what the start
    // leaves of it with consent and without.
    void storedReports_data() {
        QTest::addColumn<bool>("consent");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("sent");
        // Both rows leave the same files: reports go with or without consent, and only the number
        // sent differs. The names are in the sorted order that tree() returns.
        const QStringList kept{u"crash.dmp.tmp"_s, u"garbage.txt"_s, u"notes.txt"_s, u"outside.envelope"_s,
                               u"run1.run/readme.txt"_s};
        QTest::newRow("with consent") << true << kept << 1;
        QTest::newRow("without consent") << false << kept << 0;
    }
    void storedReports() {
        QFETCH(bool, consent);
        QFETCH(QStringList, left);
        QFETCH(int, sent);
        const QDir db(database());
        // The capital suffix shows that case does not matter in finding a report. The meta file
        // and the attachments folder share its base name and must disappear with it.
        QVERIFY(write(db.filePath(u"CRASH.DMP"_s), validDump()));
        QVERIFY(write(db.filePath(u"CRASH.meta"_s), "meta"));
        QVERIFY(write(db.filePath(u"attachments/CRASH/log.txt"_s), "log"));
        // Three bytes are too few for even the dump signature. The report is deleted with its
        // companions and never sent.
        QVERIFY(write(db.filePath(u"short.dmp"_s), "MDM"));
        QVERIFY(write(db.filePath(u"short.meta"_s), "meta"));
        QVERIFY(write(db.filePath(u"attachments/short/x"_s), "x"));
        // Has the right signature but is refused by the filter, so it is deleted unsent. The same
        // kind of content in garbage.txt stays, because its name does not make it a report.
        QVERIFY(write(db.filePath(u"refused.dmp"_s), "MDMP not a dump at all, but long enough"));
        QVERIFY(write(db.filePath(u"crash.dmp.tmp"_s), validDump()));
        QVERIFY(write(db.filePath(u"notes.txt"_s), validDump()));
        QVERIFY(write(db.filePath(u"garbage.txt"_s), "MDMP garbage that no filter accepts"));
        // An envelope is treated as queued only inside a run folder, so this one stays while the
        // one in run1.run goes.
        QVERIFY(write(db.filePath(u"outside.envelope"_s), "x"));
        QVERIFY(write(db.filePath(u"run1.run/queued.envelope"_s), envelope({})));
        QVERIFY(write(db.filePath(u"run1.run/readme.txt"_s), "x"));

        SentryReporter::Options o = options(consent);
        QCOMPARE(SentryReporter::start(o), consent);
        // The kit's own run directory holds nothing once everything was sent.
        QStringList files = tree(database());
        // The kit names its own run folder, so its files are left out by pattern and only
        // run1.run, made above, is compared.
        files.removeIf([](const QString &f) { return f.contains(u".run/"_s) && !f.startsWith(u"run1.run/"_s); });
        QCOMPARE(files, left);
        // A file that is no report is filtered in place, never sent or deleted; one the filter
        // refuses stays as it was.
        QByteArray filtered = validDump();
        QVERIFY(SentryMinidump::scrub(filtered));
        QCOMPARE(read(db.filePath(u"notes.txt"_s)), filtered);
        QCOMPARE(read(db.filePath(u"garbage.txt"_s)), QByteArray("MDMP garbage that no filter accepts"));
        QVERIFY(SentryReporter::flush(5000) || !consent);
        const QByteArrayList envelopes = m_record.sent();
        // With consent: the queued envelope of the earlier run, then the dump.
        int dumps = 0;
        for (const QByteArray &e : envelopes)
            for (const EnvelopeItem &item : envelopeItems(e))
                if (item.header.value(u"attachment_type"_s).toString() == u"event.minidump"_s) {
                    ++dumps;
                    // The raw dump differs from the filtered one, so equality proves that the
                    // filter ran before sending.
                    QCOMPARE(item.payload, filtered);
                }
        QCOMPARE(dumps, sent);
        QCOMPARE(envelopes.size(), consent ? 2 : 0);
    }

    // A report whose sending was not confirmed in time stays for the next start; so do the
    // filtered reports when the kit cannot start.
    void unconfirmedReportsStay_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("dsn");
        // The delay is longer than the start waits for its flush, so the report remains
        // unconfirmed. The other row has a DSN without a valid project number, and the kit does
        // not start.
        QTest::newRow("flush time-out") << 3000 << Dsn;
        QTest::newRow("kit does not start") << 0 << u"https://key@reports.example.net/not-a-project"_s;
    }
    void unconfirmedReportsStay() {
        QFETCH(int, delayMs);
        QFETCH(QString, dsn);
        m_record.delayMs = delayMs;
        const QString report = QDir(database()).filePath(u"crash.dmp"_s);
        QVERIFY(write(report, validDump()));
        SentryReporter::Options o = options();
        o.dsn = dsn;
        // The result differs between the rows and is not checked; the state of the file is what
        // counts.
        SentryReporter::start(o);
        QByteArray filtered = validDump();
        QVERIFY(SentryMinidump::scrub(filtered));
        // The report was filtered on disk before any attempt to send, so no raw dump remains even
        // when sending fails.
        QCOMPARE(read(report), filtered);
        if (delayMs == 0)
            return;
        // The next start offers it again and, confirmed this time, deletes it.
        QTRY_COMPARE_WITH_TIMEOUT(m_record.sent().size(), 1, 10000);
        // The slow send has arrived by now, so it cannot mix with the next session. The report is
        // then written again, so that the next start finds one whatever the withdrawal left.
        SentryReporter::withdraw(options());
        QVERIFY(write(report, filtered));
        m_record.delayMs = 0;
        QVERIFY(SentryReporter::start(options()));
        QVERIFY(!QFile::exists(report));
    }

    void envelopeAudit_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("kept");
        QByteArray dump = validDump();
        QByteArray filtered = dump;
        QVERIFY(SentryMinidump::scrub(filtered));
        // Kept free of exception and debug image data, so only the envelope around it decides in
        // the rows that use it.
        const QByteArray event = "{\"message\":{\"formatted\":\"x\"}}";
        QTest::newRow("header only") << envelope({}) << true;
        QTest::newRow("plain event") << envelope({{itemHeader("event", event.size()), event}}) << true;
        QTest::newRow("filtered minidump")
            << envelope({{itemHeader("attachment", filtered.size(), "event.minidump"), filtered}}) << true;
        // The type is right but the bytes are not what the filter would leave, so the envelope
        // must go.
        QTest::newRow("unfiltered minidump")
            << envelope({{itemHeader("attachment", dump.size(), "event.minidump"), dump}}) << false;
        // A dump is recognised by its content: leaving out the attachment type does not get it
        // past the audit.
        QTest::newRow("dump without its type") << envelope({{itemHeader("attachment", dump.size()), dump}}) << false;
        const QByteArray exception = "{\"exception\":{\"values\":[]}}";
        QTest::newRow("event with exception") << envelope({{itemHeader("event", exception.size()), exception}}) << false;
        const QByteArray debug = "{\"debug_meta\":{}}";
        QTest::newRow("event with debug images") << envelope({{itemHeader("event", debug.size()), debug}}) << false;
        // Without a length the end of the payload is unknown, so the items after it could not be
        // checked.
        QTest::newRow("no length") << envelope({{"{\"type\":\"event\"}", event}}) << false;
        // Claims ten bytes more than the file holds.
        QTest::newRow("length past the end") << envelope({{itemHeader("event", event.size() + 10), event}}, "") << false;
        // After the three bytes of payload only a line feed or the end of the file may follow. The
        // X breaks this rule; the next row ends right there and is kept.
        QTest::newRow("byte after payload") << envelope({{itemHeader("attachment", 3), "abc"}}, "X") << false;
        QTest::newRow("last payload ends the file") << envelope({{itemHeader("attachment", 3), "abc"}}, "") << true;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("header not JSON") << QByteArray("nope\n") << false;
        // Valid JSON, but the header line never ends.
        QTest::newRow("no line feed") << QByteArray("{}") << false;
    }
    void envelopeAudit() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, kept);
        // Mixed case in the folder and in the suffix: the audit has to find the envelope all the
        // same.
        const QString path = QDir(database()).filePath(u"old.RUN/queued.Envelope"_s);
        QVERIFY(write(path, bytes));
        m_record.delayMs = 1000; // keeps the kit from sending it before the test looks
        QVERIFY(SentryReporter::start(options()));
        // Checked straight after the start, so the deletion must be done by the time start
        // returns.
        QCOMPARE(QFile::exists(path), kept);
        QTRY_COMPARE_WITH_TIMEOUT(m_record.sent().size(), kept ? 1 : 0, 5000);
        if (kept)
            QCOMPARE(m_record.sent().first(), bytes);
    }

    // The text leaves scrubbed, as the attachment of one information event, from the
    // reporter's folder, which keeps no file afterwards.
    void diagnostics_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("attachment");
        QTest::newRow("log text") << u"call to sip:+14155550123@example.com from 10.0.0.1\n"_s
                                  << QByteArray("call to sip:+*******0123@example.com from [ip]\n");
        // An empty text still sends an attachment, with zero bytes, rather than none.
        QTest::newRow("empty text") << QString() << QByteArray();
    }
    void diagnostics() {
        QFETCH(QString, text);
        QFETCH(QByteArray, attachment);
        const QString folder = QDir(database()).filePath(u"diagnostics"_s);
        // A leftover of an earlier upload, with its suffix in capitals. The other file lacks the
        // name prefix and must survive.
        QVERIFY(write(QDir(folder).filePath(u"Rururarezov-Diagnostics-old.LOG"_s), "old"));
        QVERIFY(write(QDir(folder).filePath(u"other.log"_s), "other"));
        // Refused because no session runs, yet the leftovers are cleared before that.
        QVERIFY(!SentryReporter::uploadDiagnosticsText(text, options()));
        QCOMPARE(tree(folder), QStringList{u"other.log"_s}); // the leftover went even so
        QVERIFY(SentryReporter::start(options()));
        // Consent is read from the options of each upload, so a running session alone is not
        // enough.
        QVERIFY(!SentryReporter::uploadDiagnosticsText(text, options(false)));
        QVERIFY(SentryReporter::uploadDiagnosticsText(text, options()));
        QCOMPARE(tree(folder), QStringList{u"other.log"_s});
        // Neither the group nor other users may read the folder where the text is stored for a
        // moment.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const QByteArrayList sent = m_record.sent();
        QCOMPARE(sent.size(), 1);
        const QList<EnvelopeItem> items = envelopeItems(sent.first());
        // Event and attachment travel in one envelope, in this order; the checks below rely on the
        // positions.
        QCOMPARE(items.size(), 2);
        const QJsonObject event = QJsonDocument::fromJson(items[0].payload).object();
        QCOMPARE(event.value(u"level"_s).toString(), u"info"_s);
        QCOMPARE(event.value(u"logger"_s).toString(), u"diagnostics"_s);
        QCOMPARE(event.value(u"message"_s).toObject().value(u"formatted"_s).toString(),
                 u"Diagnostics sent from Help > Privacy"_s);
        QCOMPARE(items[1].header.value(u"type"_s).toString(), u"attachment"_s);
        QCOMPARE(items[1].payload, attachment);
    }

    void diagnosticsFlushTimeOut() {
        QVERIFY(SentryReporter::start(options()));
        // Set after the start, so only the upload is slow. It answers false at its time-out but
        // still removes its file.
        m_record.delayMs = 3000;
        QVERIFY(!SentryReporter::uploadDiagnosticsText(u"slow"_s, options()));
        QCOMPARE(tree(QDir(database()).filePath(u"diagnostics"_s)), QStringList());
        // The text arrives although the file is gone. Waiting for it also lets the slow send
        // finish before cleanup.
        QTRY_COMPARE_WITH_TIMEOUT(m_record.sent().size(), 1, 10000);
    }

    // Two uploads at once run one after the other: each finds its own file, both arrive.
    void twoUploads() {
        QVERIFY(SentryReporter::start(options()));
        // The delay keeps the first upload busy long enough for the second to overlap it if
        // nothing held it back.
        m_record.delayMs = 200;
        auto first = std::async(std::launch::async, [this] { return SentryReporter::uploadDiagnosticsText(u"first"_s, options()); });
        auto second = std::async(std::launch::async, [this] { return SentryReporter::uploadDiagnosticsText(u"second"_s, options()); });
        QVERIFY(first.get());
        QVERIFY(second.get());
        QStringList payloads;
        for (const QByteArray &e : m_record.sent())
            payloads << QString::fromUtf8(envelopeItems(e).value(1).payload);
        // Either thread may win, so the order of arrival is not fixed.
        payloads.sort();
        QCOMPARE(payloads, (QStringList{u"first"_s, u"second"_s}));
        QCOMPARE(m_record.mostInFlight.load(), 1);
    }

    void edgeHost_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("tag");
        QTest::newRow("host name") << u"edge-eu1.example.org"_s << u"edge-eu1.example.org"_s;
        QTest::newRow("blanks around") << u"  edge-eu1.example.org\t"_s << u"edge-eu1.example.org"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank") << u"   "_s << QString();
        QTest::newRow("IPv4 address") << u"192.0.2.7"_s << QString();
        QTest::newRow("IPv4 address with blanks") << u" 192.0.2.7 "_s << QString();
        QTest::newRow("IPv6 address") << u"2001:db8::7"_s << QString();
        QTest::newRow("IPv6 loopback") << u"::1"_s << QString();
        // Only a complete address is refused; leading digits alone do not make one.
        QTest::newRow("name starting with digits") << u"192.edge.example.org"_s << u"192.edge.example.org"_s;
    }
    void edgeHost() {
        QFETCH(QString, host);
        QFETCH(QString, tag);
        // A stale tag must not survive a host that gives none.
        SentryReporter::setEdgeHost(u"stale.example.org"_s);
        SentryReporter::setEdgeHost(host);
        // No session was started here: the tag is kept apart from the kit, so it can be set before
        // a start.
        QCOMPARE(SentryReporter::edgeHost(), tag);
    }
};

// Runs with a core application only, so no display is needed. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSentryReporter)
#include "tst_SentryReporter.moc"
