// The file hooks through which the voicemail inbox cache reads and writes; see each hook's thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace VoicemailInbox {

// Each hook may be empty. ready runs on the thread that loads or saves (an empty hook counts as
// ready); read and write run on the cache's worker. read returns the whole plain content and
// may throw to report a failure; write replaces the whole file and answers false (or throws)
// on failure.
struct CacheIo {
    std::function<bool()> ready;
    std::function<QByteArray(const QString &path)> read;
    std::function<bool(const QString &path, const QByteArray &bytes)> write;
};

} // namespace VoicemailInbox
