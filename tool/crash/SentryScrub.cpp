/*
 * Keeps a bounded, mutex-guarded list of secrets as pairs of byte patterns, and a flag telling
 * whether stored values were loaded completely. Priming feeds each value through rememberSecret
 * before it sets the flag.
 */
#include "SentryScrub.h"

#include <QMutex>

#include <atomic>

namespace {

constexpr qsizetype kMinimumLength = 4;
constexpr qsizetype kMaximumSecrets = 64;

QMutex &secretsMutex() {
    static QMutex m;
    return m;
}

// Pairs of patterns (UTF-8, UTF-16LE), oldest first.
QByteArrayList &secretStore() {
    static QByteArrayList list;
    return list;
}

} // namespace

void SentryScrub::rememberSecret(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() < kMinimumLength)
        return;
    const QByteArray utf8 = trimmed.toUtf8();
    const QByteArray utf16(reinterpret_cast<const char *>(trimmed.utf16()), trimmed.size() * 2);
    QMutexLocker lock(&secretsMutex());
    QByteArrayList &list = secretStore();
    // A known secret keeps its place, so registering it again does not delay its removal.
    if (list.contains(utf8))
        return;
    list << utf8 << utf16;
    // Removes whole pairs: the 65th secret makes 130 entries, and the oldest two go.
    while (list.size() > kMaximumSecrets * 2)
        list.remove(0, 2);
}

QByteArrayList SentryScrub::knownSecrets() {
    QMutexLocker lock(&secretsMutex());
    return secretStore();
}

namespace {
std::atomic_bool s_primed{false};
} // namespace

void SentryScrub::primeFromDurableStorage(const QStringList &values, bool primed) {
    for (QString value : values) {
        // The length limit applies after the prefix is gone: "pw:abc" leaves 3 characters and is
        // ignored.
        if (value.startsWith(u"pw:"))
            value.remove(0, 3);
        else if (value.startsWith(u"ha1:"))
            value.remove(0, 4);
        rememberSecret(value);
    }
    s_primed = primed;
}

bool SentryScrub::primedFromDurableStorage() {
    return s_primed;
}
