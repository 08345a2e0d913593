// The manifest rules: each top-level refusal with its text, the entries dropped one by one while
// the manifest stays valid, and the timestamp and digest readers.
#include "core/update/UpdateManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString Digest = QString(64, u'a');

QJsonObject entry(const QString &version = u"6.4.0"_s) {
    return QJsonObject{{u"version"_s, version},
                       {u"url"_s, u"https://updates.example/p/pkg"_s},
                       {u"sha256"_s, Digest},
                       {u"size"_s, 4096}};
}

QJsonObject manifest() {
    return QJsonObject{{u"schema"_s, 1},
                       {u"channel"_s, u"beta"_s},
                       {u"version"_s, u"6.4.0"_s},
                       {u"published"_s, u"2025-01-31T08:00:00Z"_s},
                       {u"expires"_s, u"2025-02-01T08:00:00Z"_s},
                       {u"sequence"_s, 7},
                       {u"platforms"_s, QJsonObject{{u"linux-deb"_s, entry()}}}};
}

QByteArray bytes(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The manifest with one member set (or removed when value is undefined).
QByteArray with(const QString &key, const QJsonValue &value) {
    QJsonObject object = manifest();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return bytes(object);
}

QByteArray withEntry(const QString &key, const QJsonValue &value) {
    QJsonObject platforms{{u"linux-deb"_s, entry()}, {key, value}};
    return with(u"platforms"_s, platforms);
}
} // namespace

class TestUpdateManifest : public QObject {
    Q_OBJECT

private slots:
    void refusals_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("error");
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("empty") << QByteArray() << u"empty manifest"_s;
        QTest::newRow("65537 bytes") << QByteArray(65537, ' ') << u"manifest larger than 65536 bytes"_s;
        QTest::newRow("array") << QByteArray("[1]") << u"manifest is not a JSON object"_s;
        QTest::newRow("syntax") << QByteArray("{\"schema\":") << u"manifest is not a JSON object"_s;
        QTest::newRow("schema string") << with(u"schema"_s, u"1"_s) << u"unsupported manifest schema"_s;
        QTest::newRow("schema 2") << with(u"schema"_s, 2) << u"unsupported manifest schema"_s;
        QTest::newRow("no schema") << with(u"schema"_s, absent) << u"unsupported manifest schema"_s;
        QTest::newRow("channel Beta") << with(u"channel"_s, u"Beta"_s) << u"unknown channel"_s;
        QTest::newRow("bad version") << with(u"version"_s, u"6.4"_s) << u"invalid version"_s;
        QTest::newRow("minimum null") << with(u"minimum_version"_s, QJsonValue()) << u"invalid minimum_version"_s;
        QTest::newRow("minimum empty") << with(u"minimum_version"_s, u""_s) << u"invalid minimum_version"_s;
        QTest::newRow("minimum number") << with(u"minimum_version"_s, 7) << u"invalid minimum_version"_s;
        QTest::newRow("published 19 characters")
            << with(u"published"_s, u"2025-01-31T08:00:00"_s) << u"missing or invalid published timestamp"_s;
        QTest::newRow("published offset") << with(u"published"_s, u"2025-01-31T08:00:00+01:00"_s)
                                          << u"missing or invalid published timestamp"_s;
        QTest::newRow("sequence 0") << with(u"sequence"_s, 0) << u"missing or invalid sequence"_s;
        QTest::newRow("sequence 1.5") << with(u"sequence"_s, 1.5) << u"missing or invalid sequence"_s;
        QTest::newRow("sequence -1") << with(u"sequence"_s, -1) << u"missing or invalid sequence"_s;
        QTest::newRow("sequence 2^53") << with(u"sequence"_s, 9007199254740992.0) << u"missing or invalid sequence"_s;
        QTest::newRow("sequence string") << with(u"sequence"_s, u"3"_s) << u"missing or invalid sequence"_s;
        QTest::newRow("expires missing") << with(u"expires"_s, absent) << u"missing or invalid expires timestamp"_s;
        QTest::newRow("expires equal") << with(u"expires"_s, u"2025-01-31T08:00:00Z"_s)
                                       << u"expires is not after published"_s;
        QTest::newRow("no platforms") << with(u"platforms"_s, absent) << u"missing platforms"_s;
        QTest::newRow("platforms array") << with(u"platforms"_s, QJsonArray()) << u"missing platforms"_s;
    }
    void refusals() {
        QFETCH(QByteArray, input);
        QFETCH(QString, error);
        const UpdateManifestDoc doc = UpdateManifest::parse(input, false);
        QVERIFY(!doc.ok);
        QCOMPARE(doc.error, error);
    }

    void accepted() {
        QJsonObject object = manifest();
        object.insert(u"schema"_s, 1.0);
        object.insert(u"sequence"_s, 9007199254740991.0);
        object.insert(u"notes"_s, QString(9000, u'n'));
        object.insert(u"critical"_s, u"true"_s);
        object.insert(u"expires"_s, u"2025-01-31T08:00:00.250Z"_s);
        const UpdateManifestDoc doc = UpdateManifest::parse(bytes(object), false);
        QVERIFY2(doc.ok, qPrintable(doc.error));
        QCOMPARE(doc.sequence, Q_INT64_C(9007199254740991));
        QCOMPARE(doc.notes.size(), 8000);
        QVERIFY(!doc.critical);
        QVERIFY(doc.minimumVersion.isEmpty());
        QCOMPARE(doc.expiresUtc, QDateTime(QDate(2025, 1, 31), QTime(8, 0, 0, 250), Qt::UTC));
        QCOMPARE(doc.expires, u"2025-01-31T08:00:00.250Z"_s);
        QCOMPARE(doc.platforms.value(u"linux-deb"_s).size, 4096);
        QCOMPARE(doc.platforms.value(u"linux-deb"_s).sha256, Digest.toLatin1());
    }

    void entries_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("allowMacOs");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("error");  // empty: no text
        QJsonObject http = entry();
        http.insert(u"url"_s, u"http://updates.example/pkg"_s);
        QJsonObject upper = entry();
        upper.insert(u"sha256"_s, QString(64, u'A'));
        QJsonObject zero = entry();
        zero.insert(u"size"_s, 0);
        QJsonObject huge = entry();
        huge.insert(u"size"_s, 536870913.0);
        QJsonObject both = entry(u"x"_s);
        both.insert(u"url"_s, u"http://updates.example/pkg"_s);
        QJsonObject signedWindows = entry();
        signedWindows.insert(u"authenticode"_s, u"signed"_s);
        QTest::newRow("unknown key") << u"solaris"_s << QJsonValue(entry()) << false << false << QString();
        QTest::newRow("macOS not wanted") << u"macos-universal"_s << QJsonValue(http) << false << false << QString();
        QTest::newRow("macOS wanted") << u"macos-universal"_s << QJsonValue(http) << true << false
                                      << u"macos-universal: url must be https"_s;
        QTest::newRow("windows without authenticode") << u"windows-user"_s << QJsonValue(entry()) << false << false
                                                      << u"windows-user: authenticode must be signed or unsigned"_s;
        QTest::newRow("windows signed") << u"windows-user"_s << QJsonValue(signedWindows) << false << true << QString();
        QTest::newRow("rpm without authenticode") << u"linux-rpm"_s << QJsonValue(entry()) << false << true << QString();
        QTest::newRow("http") << u"linux-rpm"_s << QJsonValue(http) << false << false
                              << u"linux-rpm: url must be https"_s;
        QTest::newRow("upper-case digest") << u"linux-rpm"_s << QJsonValue(upper) << false << false
                                           << u"linux-rpm: sha256 must be 64 lowercase hex characters"_s;
        QTest::newRow("size 0") << u"linux-rpm"_s << QJsonValue(zero) << false << false
                                << u"linux-rpm: size out of range"_s;
        QTest::newRow("size over 512 MiB") << u"linux-rpm"_s << QJsonValue(huge) << false << false
                                           << u"linux-rpm: size out of range"_s;
        QTest::newRow("version before url") << u"linux-rpm"_s << QJsonValue(both) << false << false
                                            << u"linux-rpm: invalid version"_s;
        QTest::newRow("not an object") << u"linux-rpm"_s << QJsonValue(5) << false << false
                                       << u"linux-rpm: invalid version"_s;
    }
    void entries() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, allowMacOs);
        QFETCH(bool, kept);
        QFETCH(QString, error);
        const UpdateManifestDoc doc = UpdateManifest::parse(withEntry(key, value), allowMacOs);
        QVERIFY2(doc.ok, qPrintable(doc.error));
        QVERIFY(doc.platforms.contains(u"linux-deb"_s));
        QCOMPARE(doc.platforms.contains(key), kept);
        QCOMPARE(doc.platformErrors, error.isEmpty() ? QStringList() : QStringList{error});
        if (kept)
            QCOMPARE(doc.platforms.value(key).authenticodeSigned, key.startsWith(u"windows-"_s));
    }

    void timestamps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");  // null: refused
        QTest::newRow("seconds") << u"2025-01-31T08:00:00Z"_s << QDateTime(QDate(2025, 1, 31), QTime(8, 0), Qt::UTC);
        QTest::newRow("milliseconds") << u"2025-01-31T08:00:00.250Z"_s
                                      << QDateTime(QDate(2025, 1, 31), QTime(8, 0, 0, 250), Qt::UTC);
        QTest::newRow("offset") << u"2025-01-31T08:00:00+01:00"_s << QDateTime();
        QTest::newRow("lower-case z") << u"2025-01-31T08:00:00z"_s << QDateTime();
        QTest::newRow("too short") << u"2025-01-31T08:00Z"_s << QDateTime();
        QTest::newRow("not a date") << u"2025-13-31T08:00:00Z"_s << QDateTime();
    }
    void timestamps() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QCOMPARE(UpdateManifest::parseUtcTimestamp(text), expected);
    }

    void digests() {
        QVERIFY(UpdateManifest::isSha256Hex(QByteArray(64, 'f')));
        QVERIFY(!UpdateManifest::isSha256Hex(QByteArray(63, 'f')));
        QVERIFY(!UpdateManifest::isSha256Hex(QByteArray(64, 'F')));
        QVERIFY(!UpdateManifest::isSha256Hex(QByteArray(64, 'g')));
    }
};

QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "tst_UpdateManifest.moc"
