#include "Store.h"

#include "PcmWav.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace Voicemail {

namespace {

const QString kStoreFailure = u"Voicemail storage or audio is unavailable. Check secure storage and try again."_s;
const QString kManifestName = u"manifest.json"_s;
const QString kWriteStagingSuffix = u".privacy-new"_s;

[[noreturn]] void storeStepFailed() {
    throw std::runtime_error("Voicemail storage unavailable");
}

bool storeScopeKey(const QString &key) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[a-f0-9]{64}"_s));
    return pattern.match(key).hasMatch();
}

// A JSON number with an integral value in the 32-bit signed range; anything else reads as 0.
int32_t storeIntMember(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (number != double(int64_t(number)) || number < INT32_MIN || number > INT32_MAX)
        return 0;
    return int32_t(number);
}

QString storeFreshId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

Store::Store(const QString &root, StorageIo io)
    : m_root(QDir::cleanPath(QDir(root).absolutePath())), m_io(std::move(io)) {}

QString Store::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

int32_t Store::wavDuration(const QByteArray &wav) {
    return PcmWav::dropMessageDurationMs(wav, true);
}

QByteArray Store::recordingWav(const QByteArray &wav) {
    return PcmWav::dropMessageFromRecording(wav);
}

bool Store::isRecordingId(const QString &id) {
    const QUuid uuid = QUuid::fromString(id);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == id;
}

void Store::fail() {
    m_error = kStoreFailure;
}

QString Store::directory(const QString &key) const {
    return m_root + u'/' + key;
}

QString Store::directory(const Scope &scope) const {
    if (!scope.valid())
        storeStepFailed();
    return directory(scope.key());
}

bool Store::safe(const QString &path) const {
    const QString cleaned = QDir::cleanPath(QDir(path).absolutePath());
    if (cleaned != m_root && !cleaned.startsWith(m_root + u'/'))
        return false;
    // A link anywhere on the way, above the root included, could point the store elsewhere.
    QString at = cleaned;
    while (true) {
        if (QFileInfo(at).isSymLink())
            return false;
        const QString parent = QFileInfo(at).path();
        if (parent == at || parent.isEmpty())
            return true;
        at = parent;
    }
}

void Store::requireSafe(const QString &path) const {
    if (!safe(path))
        storeStepFailed();
}

void Store::requireReady() const {
    if (!m_io.ready || !m_io.ready())
        storeStepFailed();
}

QByteArray Store::readFile(const QString &path) const {
    if (!m_io.read)
        storeStepFailed();
    const QByteArray bytes = m_io.read(path);
    if (bytes.isEmpty()) // the hook reports an unreadable file as empty, and no store file is empty
        storeStepFailed();
    return bytes;
}

void Store::makeDirectory(const QString &path) const {
    if (!QDir().mkpath(path))
        storeStepFailed();
}

void Store::writeVerified(const QString &path, const QByteArray &bytes) {
    requireSafe(path);
    requireSafe(path + kWriteStagingSuffix);
    if (!m_io.write)
        storeStepFailed();
    m_io.write(path, bytes); // its result is not trusted: the read-back decides
    if (readFile(path) != bytes)
        storeStepFailed();
}

Store::Manifest Store::loadKey(const QString &key) const {
    if (!storeScopeKey(key))
        storeStepFailed();
    requireReady();
    const QString dir = directory(key);
    const QString file = dir + u'/' + kManifestName;
    requireSafe(dir);
    requireSafe(file);
    if (!QFileInfo::exists(file))
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(readFile(file), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        storeStepFailed();
    const QJsonObject object = document.object();
    if (storeIntMember(object, u"version"_s) != 1 || !object.value(u"scope"_s).isString() ||
        object.value(u"scope"_s).toString() != key || !object.value(u"entries"_s).isArray() ||
        !object.value(u"selected"_s).isString())
        storeStepFailed();
    Manifest manifest;
    manifest.selected = object.value(u"selected"_s).toString();
    for (const QJsonValue &element : object.value(u"entries"_s).toArray()) {
        const QJsonObject entry = element.toObject();
        Recording recording{storeIntMember(entry, u"slot"_s), entry.value(u"id"_s).toString(),
                            storeIntMember(entry, u"duration_ms"_s)};
        if (recording.slot < 1 || recording.slot > 5 || !entry.value(u"id"_s).isString() ||
            !isRecordingId(recording.id) || recording.durationMs < 1 || recording.durationMs > 60000)
            storeStepFailed();
        for (const Recording &earlier : manifest.entries)
            if (earlier.slot == recording.slot || earlier.id == recording.id)
                storeStepFailed();
        manifest.entries.append(recording);
    }
    if (manifest.entries.size() > 5)
        storeStepFailed();
    if (!manifest.selected.isEmpty() &&
        std::none_of(manifest.entries.begin(), manifest.entries.end(),
                     [&](const Recording &r) { return r.id == manifest.selected; }))
        storeStepFailed();
    return manifest;
}

Store::Manifest Store::load(const Scope &scope) const {
    if (!scope.valid())
        storeStepFailed();
    return loadKey(scope.key());
}

void Store::save(const Scope &scope, const Manifest &manifest) {
    const QString dir = directory(scope);
    requireSafe(dir);
    makeDirectory(dir);
    QJsonArray entries;
    for (const Recording &r : manifest.entries)
        entries.append(QJsonObject{{u"slot"_s, r.slot}, {u"id"_s, r.id}, {u"duration_ms"_s, r.durationMs}});
    const QJsonObject object{{u"version"_s, 1},
                             {u"scope"_s, scope.key()},
                             {u"selected"_s, manifest.selected},
                             {u"entries"_s, entries}};
    writeVerified(dir + u'/' + kManifestName, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QList<Recording> Store::list(const Scope &scope) {
    std::lock_guard lock(m_mutex);
    m_error.clear();
    try {
        return load(scope).entries;
    } catch (const std::exception &) {
        fail();
        return {};
    }
}

QString Store::selected(const Scope &scope) {
    std::lock_guard lock(m_mutex);
    m_error.clear();
    try {
        return load(scope).selected;
    } catch (const std::exception &) {
        fail();
        return {};
    }
}

bool Store::select(const Scope &scope, const Policy &policy, const QString &id) {
    std::lock_guard lock(m_mutex);
    m_error.clear();
    try {
        if (!policy.allows(scope, false))
            storeStepFailed();
        Manifest manifest = load(scope);
        if (std::none_of(manifest.entries.begin(), manifest.entries.end(),
                         [&](const Recording &r) { return r.id == id; }))
            storeStepFailed();
        manifest.selected = id;
        save(scope, manifest);
        return true;
    } catch (const std::exception &) {
        fail();
        return false;
    }
}

bool Store::remove(const Scope &scope, const Policy &policy, const QString &id) {
    std::lock_guard lock(m_mutex);
    m_error.clear();
    try {
        if (!policy.allows(scope, true))
            storeStepFailed();
        Manifest manifest = load(scope);
        const auto removed = manifest.entries.removeIf([&](const Recording &r) { return r.id == id; });
        if (removed == 0)
            storeStepFailed();
        if (manifest.selected == id)
            manifest.selected = manifest.entries.isEmpty() ? QString() : manifest.entries.first().id;
        save(scope, manifest); // the file itself goes at the next recovery
        return true;
    } catch (const std::exception &) {
        fail();
        return false;
    }
}

Store::Pin Store::pinPath(const QString &path) {
    if (Pin existing = m_pins.value(path).lock())
        return existing;
    Pin fresh = std::make_shared<const QString>(path);
    m_pins.insert(path, fresh);
    return fresh;
}

bool Store::pinned(const QString &path) const {
    const auto it = m_pins.constFind(path);
    return it != m_pins.constEnd() && !it->expired();
}

Store::Pin Store::pin(const Scope &scope, const Policy &policy, const QString &id) {
    std::lock_guard lock(m_mutex);
    m_error.clear();
    try {
        if (!policy.allows(scope, false))
            storeStepFailed();
        const Manifest manifest = load(scope);
        const auto it = std::find_if(manifest.entries.begin(), manifest.entries.end(),
                                     [&](const Recording &r) { return r.id == id; });
        if (it == manifest.entries.end())
            storeStepFailed();
        const QString file = directory(scope) + u'/' + id + u".wav"_s;
        requireSafe(file);
        if (wavDuration(readFile(file)) != it->durationMs) // a replaced or damaged file is not dropped
            storeStepFailed();
        return pinPath(file);
    } catch (const std::exception &) {
        fail();
        return {};
    }
}

bool Store::import(const Scope &scope, const Policy &policy, const QByteArray &wav, int slot) {
    std::lock_guard lock(m_mutex);
    m_error.clear();
    try {
        if (!policy.allows(scope, true) || slot < 1 || slot > 5)
            storeStepFailed();
        const int32_t durationMs = wavDuration(wav);
        if (durationMs <= 0)
            storeStepFailed();
        Manifest manifest = load(scope);
        const QString dir = directory(scope);
        requireSafe(dir);
        makeDirectory(dir);
        const QString id = storeFreshId();
        // Written and verified before the manifest names it; an orphan is removed by recovery.
        writeVerified(dir + u'/' + id + u".wav"_s, wav);
        QString replacedId;
        const auto same = std::find_if(manifest.entries.begin(), manifest.entries.end(),
                                       [&](const Recording &r) { return r.slot == slot; });
        if (same != manifest.entries.end()) {
            replacedId = same->id;
            manifest.entries.erase(same);
        }
        if (manifest.entries.size() >= 5)
            storeStepFailed();
        manifest.entries.append({slot, id, durationMs});
        std::stable_sort(manifest.entries.begin(), manifest.entries.end(),
                         [](const Recording &a, const Recording &b) { return a.slot < b.slot; });
        if (manifest.selected.isEmpty() || (!replacedId.isEmpty() && manifest.selected == replacedId))
            manifest.selected = id;
        save(scope, manifest);
        return true;
    } catch (const std::exception &) {
        fail();
        return false;
    }
}

Store::Pin Store::stagingPath(const Scope &scope) {
    std::lock_guard lock(m_mutex);
    try {
        requireReady();
        const QString dir = directory(scope);
        requireSafe(dir);
        makeDirectory(dir);
        const QString path = dir + u'/' + storeFreshId() + u".recording.wav"_s;
        requireSafe(path);
        return pinPath(path);
    } catch (const std::exception &) {
        fail();
        return {};
    }
}

void Store::recoverKey(const QString &key) {
    const Manifest manifest = loadKey(key); // a damaged manifest deletes nothing
    QStringList keep;
    for (const Recording &r : manifest.entries)
        keep.append(r.id + u".wav"_s);
    const QDir dir(directory(key));
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!safe(path)) // a link, to a file or a directory, could make recovery delete elsewhere
            storeStepFailed();
        if (entry.isDir())
            continue; // not the store's

        const QString name = entry.fileName();
        const bool candidate =
            name == kManifestName + kWriteStagingSuffix ||
            (name.size() >= 36 && isRecordingId(name.left(36)) &&
             (name.endsWith(u".wav"_s) || name.endsWith(kWriteStagingSuffix)));
        if (!candidate || keep.contains(name) || pinned(path))
            continue;
        if (!QFile::remove(path))
            storeStepFailed();
    }
}

bool Store::recover(const Scope &scope) {
    std::lock_guard lock(m_mutex);
    try {
        if (!scope.valid())
            storeStepFailed();
        recoverKey(scope.key());
        return true;
    } catch (const std::exception &) {
        fail();
        return false;
    }
}

bool Store::recoverAll() {
    std::lock_guard lock(m_mutex);
    try {
        requireReady();
        requireSafe(m_root);
        const QDir root(m_root);
        if (!root.exists())
            return true;
        for (const QString &name : root.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted))
            if (storeScopeKey(name))
                recoverKey(name);
        return true;
    } catch (const std::exception &) {
        fail();
        return false;
    }
}

} // namespace Voicemail
