// The port to the OS keychain: blocking read, write and remove of raw-byte entries; any thread
// that runs a Qt event loop (the call waits in a local loop).
#pragma once

#include <QByteArray>
#include <QString>

class SecureKeyStore {
public:
    // Numbers are passed on as integers by callers; never renumber.
    enum Status { Ok = 0, NotFound = 1, Failed = 2 };
    // Failed leaves the outcome open: the entry may or may not have been stored. Callers that
    // must know read it back.
    enum class WriteStatus { Written = 0, Refused = 1, Failed = 2 };

    struct ReadResult {
        Status status = Failed;
        QByteArray bytes; // empty unless status is Ok
    };

    virtual ~SecureKeyStore() = default;
    virtual ReadResult read(const QString &name) = 0;
    virtual WriteStatus write(const QString &name, const QByteArray &value) = 0;
    // A store that cannot remove entries deletes nothing and says so.
    virtual Status remove(const QString &name) {
        Q_UNUSED(name)
        return Failed;
    }
};
