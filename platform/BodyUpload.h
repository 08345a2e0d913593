// Streams one request body from memory to the network layer; lives and dies with its reply
// (its parent), on the reply's thread.
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace quillet::platform {

// Sequential and not rewindable, so the network layer takes the body as it is handed out,
// without a buffering copy of its own (the length is announced in Content-Length).
class BodyUpload : public QIODevice {
    Q_OBJECT

public:
    explicit BodyUpload(const QByteArray &body, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_body;
    qint64 m_position = 0;
};

} // namespace quillet::platform
