// A readable path for a file the SDK may keep encrypted: a plain copy when needed, deleted when
// released; the thread that made it (its SDK calls are meant for the SDK thread).
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QString>
#include <memory>

namespace tavrel {
class Content;
}

class TemporaryFile : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString filePath READ getFilePath NOTIFY filePathChanged)
    Q_PROPERTY(bool isReadable READ isReadable NOTIFY isReadableChanged)

public:
    explicit TemporaryFile(QObject *parent = nullptr);
    // Deletes a plain copy it holds.
    ~TemporaryFile() override;

    QString getFilePath() const { return m_filePath; }
    bool isReadable() const { return m_isReadable; }

    Q_INVOKABLE void createFile(const QString &filePath, bool exportPlainFile = true);
    // A plain copy when asked for, or when files are stored encrypted and this one is; else the
    // content's own path, readable unless it is encrypted.
    void createFileFromContent(const std::shared_ptr<tavrel::Content> &content, bool exportPlainFile = true);
    // Releases the current file (deleting it when it is our copy) when the path changes.
    void setFilePath(const QString &path, bool deleteOnRelease);
    void deleteFile();

signals:
    void filePathChanged();
    void isReadableChanged();

private:
    void setIsReadable(bool readable);

    QString m_filePath;
    bool m_deleteOnRelease = false;
    bool m_isReadable = false;
};
