// Unpacks a bzip2-compressed file with the system's bzip2 tool; the thread that owns it.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QProcess>

// `bzip2 -dc FILE` runs without a shell; its output goes to an owner-only temporary file in the
// extract folder, capped, which is renamed over the destination once bzip2 ended well (a link at
// the destination is replaced, never followed). Success means the destination exists. The
// extract name must be a bare file name.
class FileExtractor : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString file READ getFile WRITE setFile NOTIFY fileChanged)
    Q_PROPERTY(QString extractFolder READ getExtractFolder WRITE setExtractFolder NOTIFY extractFolderChanged)
    Q_PROPERTY(QString extractName READ getExtractName WRITE setExtractName NOTIFY extractNameChanged)
    Q_PROPERTY(bool extracting READ isExtracting NOTIFY extractingChanged)
    Q_PROPERTY(qint64 readBytes READ getReadBytes NOTIFY readBytesChanged)
    Q_PROPERTY(qint64 totalBytes READ getTotalBytes NOTIFY totalBytesChanged)

public:
    static constexpr qint64 DefaultMaxBytes = 256ll * 1024 * 1024;
    static constexpr const char *Program = "bzip2";

    explicit FileExtractor(QObject *parent = nullptr);
    ~FileExtractor() override;

    QString getFile() const { return m_file; }
    void setFile(const QString &file);
    QString getExtractFolder() const { return m_extractFolder; }
    void setExtractFolder(const QString &folder);
    QString getExtractName() const { return m_extractName; }
    void setExtractName(const QString &name);
    bool isExtracting() const { return m_extracting; }
    qint64 getReadBytes() const { return m_readBytes; }
    qint64 getTotalBytes() const { return m_totalBytes; }
    // Output above it fails the extraction; 0 or less: the default.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes > 0 ? bytes : DefaultMaxBytes; }
    QString getDestination() const { return m_destination; }

    Q_INVOKABLE void extract();
    Q_INVOKABLE bool remove();

signals:
    void fileChanged(const QString &file);
    void extractFolderChanged(const QString &folder);
    void extractNameChanged(const QString &name);
    void extractingChanged(bool extracting);
    void readBytesChanged(qint64 bytes);
    void totalBytesChanged(qint64 bytes);
    void extractFinished();
    void extractFailed();

private:
    void onOutput();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void fail(const QString &reason);
    void end();
    void setExtracting(bool extracting);

    QString m_file;
    QString m_extractFolder;
    QString m_extractName;
    QString m_destination;
    qint64 m_readBytes = 0;
    qint64 m_totalBytes = 0;
    qint64 m_maxBytes = DefaultMaxBytes;
    bool m_extracting = false;
    bool m_failed = false;
    QFile m_output; // open on the temporary file's descriptor
    QString m_temporary;
    QPointer<QProcess> m_process;
};
