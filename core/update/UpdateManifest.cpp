/*
 * Turns manifest bytes into a checked UpdateManifestDoc in one pass, from the size limit through
 * the top-level fields to the platform entries. A bad top-level field refuses the whole document,
 * while a bad platform entry is dropped and noted in platformErrors. The small helpers map wrong
 * JSON types to empty or zero values, which the field checks then turn down, and ok is set only at
 * the very end.
 */
#include "UpdateManifest.h"

#include "UpdateVersion.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
QString stringOf(const QJsonValue &value) {
    return value.isString() ? value.toString() : QString();
}

// A whole JSON number that fits an int, else 0.
int wholeInt(const QJsonValue &value) {
    // Text such as "1" is not converted; it counts as 0 like a missing value.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // The range is tested before the cast because converting a double outside int's range is
    // undefined behaviour. Both 1.5 and 3000000000 give 0.
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

bool isWhole(double d) {
    return std::isfinite(d) && d == std::trunc(d);
}
} // namespace

bool UpdateManifest::isKnownChannel(const QString &text) {
    return text == u"beta"_s || text == u"stable"_s;
}

bool UpdateManifest::isKnownPlatform(const QString &text) {
    return text == u"linux-deb"_s || text == u"linux-rpm"_s || text == u"macos-universal"_s ||
           isWindowsPlatform(text);
}

bool UpdateManifest::isWindowsPlatform(const QString &text) {
    return text == u"windows-user"_s || text == u"windows-machine"_s;
}

QDateTime UpdateManifest::parseUtcTimestamp(const QString &text) {
    // The shortest accepted form, "2030-01-01T00:00:00Z", has exactly 20 characters. The final "Z"
    // rules out texts with a numeric offset.
    if (text.size() < 20 || text.size() > 30 || !text.endsWith(u'Z'))
        return {};
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return {};
    return parsed.toUTC();
}

bool UpdateManifest::isSha256Hex(const QByteArray &bytes) {
    if (bytes.size() != 64)
        return false;
    // Upper-case digits are refused, not folded, so a stored digest has a single spelling.
    for (const char c : bytes)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

UpdateManifestDoc UpdateManifest::parse(const QByteArray &bytes, bool allowMacOs) {
    UpdateManifestDoc doc;
    // Returns a copy of doc as filled so far, with ok still false; callers must not use the fields
    // read before the error.
    const auto refuse = [&doc](const QString &text) {
        doc.error = text;
        return doc;
    };
    if (bytes.isEmpty())
        return refuse(u"empty manifest"_s);
    // Checked before parsing, so oversized input never reaches the JSON parser.
    if (bytes.size() > MaxBytes)
        return refuse(u"manifest larger than %1 bytes"_s.arg(MaxBytes));
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !json.isObject())
        return refuse(u"manifest is not a JSON object"_s);
    const QJsonObject root = json.object();

    // A missing, fractional or text schema becomes 0 and is refused by the same test as an
    // unsupported number.
    doc.schema = wholeInt(root.value(u"schema"_s));
    if (doc.schema != 1)
        return refuse(u"unsupported manifest schema"_s);
    doc.channel = stringOf(root.value(u"channel"_s));
    if (!isKnownChannel(doc.channel))
        return refuse(u"unknown channel"_s);
    doc.version = stringOf(root.value(u"version"_s));
    if (!UpdateVersion::parse(doc.version).ok)
        return refuse(u"invalid version"_s);
    // The field may be absent, but once present it must be valid; a null or a number refuses the
    // manifest.
    if (root.contains(u"minimum_version"_s)) {
        const QJsonValue minimum = root.value(u"minimum_version"_s);
        if (!minimum.isString() || !UpdateVersion::parse(minimum.toString()).ok)
            return refuse(u"invalid minimum_version"_s);
        doc.minimumVersion = minimum.toString();
    }
    doc.published = stringOf(root.value(u"published"_s));
    doc.publishedUtc = parseUtcTimestamp(doc.published);
    if (!doc.publishedUtc.isValid())
        return refuse(u"missing or invalid published timestamp"_s);
    const QJsonValue sequence = root.value(u"sequence"_s);
    const double sequenceValue = sequence.isDouble() ? sequence.toDouble() : 0.0;
    // Up to MaxSequence each whole number has an exact double, so the cast below loses nothing.
    // UpdateStateFile::load applies the same upper bound.
    if (!sequence.isDouble() || !isWhole(sequenceValue) || sequenceValue < 1.0 || sequenceValue > MaxSequence)
        return refuse(u"missing or invalid sequence"_s);
    doc.sequence = qint64(sequenceValue);
    doc.expires = stringOf(root.value(u"expires"_s));
    doc.expiresUtc = parseUtcTimestamp(doc.expires);
    if (!doc.expiresUtc.isValid())
        return refuse(u"missing or invalid expires timestamp"_s);
    // Equal times are refused too. The current time plays no part here, so an expired manifest
    // still parses.
    if (doc.expiresUtc <= doc.publishedUtc)
        return refuse(u"expires is not after published"_s);
    // Notes never cause a refusal: a wrong type gives empty text and a long one is cut.
    doc.notes = stringOf(root.value(u"notes"_s)).left(MaxNotes);
    // Only a JSON true counts; 1 or "true" leaves it false.
    doc.critical = root.value(u"critical"_s).isBool() && root.value(u"critical"_s).toBool();
    const QJsonValue platforms = root.value(u"platforms"_s);
    if (!platforms.isObject())
        return refuse(u"missing platforms"_s);

    // QJsonObject keeps its keys sorted and the last of a repeated key.
    const QJsonObject entries = platforms.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QString key = it.key();
        // Unknown keys are skipped without an error text, so a manifest can name further platforms
        // and still be accepted.
        if (!isKnownPlatform(key))
            continue;
        if (key == u"macos-universal"_s && !allowMacOs)
            continue;
        // A value that is not an object becomes an empty one and fails the checks below, so it is
        // reported like any other bad entry.
        const QJsonObject entry = it.value().toObject();
        UpdatePackage package;
        package.version = stringOf(entry.value(u"version"_s));
        package.url = QUrl(stringOf(entry.value(u"url"_s)), QUrl::StrictMode);
        package.sha256 = stringOf(entry.value(u"sha256"_s)).toLatin1();
        const QJsonValue sizeValue = entry.value(u"size"_s);
        // A missing or non-numeric size becomes -1, which the range check refuses.
        const double size = sizeValue.isDouble() ? sizeValue.toDouble() : -1.0;
        // Holds the first failed check only; its "%1" is filled with the platform key further
        // down.
        QString failure;
        if (!UpdateVersion::parse(package.version).ok)
            failure = u"%1: invalid version"_s;
        else if (!package.url.isValid() || package.url.scheme() != u"https"_s || package.url.host().isEmpty())
            failure = u"%1: url must be https"_s;
        else if (!isSha256Hex(package.sha256))
            failure = u"%1: sha256 must be 64 lowercase hex characters"_s;
        else if (!isWhole(size) || size < 1.0 || size > double(MaxPackageBytes))
            failure = u"%1: size out of range"_s;
        else if (isWindowsPlatform(key)) {
            // Required for Windows entries alone; on other platforms the field is ignored and
            // authenticodeSigned stays false.
            const QString authenticode = stringOf(entry.value(u"authenticode"_s));
            if (authenticode != u"signed"_s && authenticode != u"unsigned"_s)
                failure = u"%1: authenticode must be signed or unsigned"_s;
            else
                package.authenticodeSigned = authenticode == u"signed"_s;
        }
        if (!failure.isEmpty()) {
            doc.platformErrors.append(failure.arg(key));
            continue;
        }
        package.size = qint64(size);
        doc.platforms.insert(key, package);
    }
    // Reached even when no platform entry was accepted, so callers must look up their key and not
    // rely on ok alone.
    doc.ok = true;
    return doc;
}
