// The voicemail service's access to the encrypted profile storage: three hooks; SDK thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace Voicemail {

struct StorageIo {
    // The whole file, empty when it cannot be read.
    std::function<QByteArray(const QString &path)> read;
    // Replaces the whole file; false when nothing was written.
    std::function<bool(const QString &path, const QByteArray &bytes)> write;
    // True while the encrypted storage is usable.
    std::function<bool()> ready;
};

} // namespace Voicemail
