// Loads a downloaded codec library and has the SDK core reload its media plug-ins; SDK thread.
#pragma once

#include "model/tool/CodecDigestList.h"
#include "tool/thread/AbstractObject.h"

#include <QObject>
#include <QString>

// Owned by its core through a shared pointer whose deleter is deleteLater; never has a parent.
// A library runs inside the process: it is loaded only when the trusted list holds the digest of
// its bytes for its name, and from those bytes (ToolModel's codec path), never by its path.
class DownloadablePayloadTypeModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit DownloadablePayloadTypeModel(CodecDigestList trusted = CodecDigestList::shipped());
    ~DownloadablePayloadTypeModel() override;

    // Answers with loaded(): false for a name that is no library file (an update's ".in"), a
    // library the list does not vouch for, or one that does not load.
    void loadLibrary(const QString &path);

signals:
    void loaded(bool success);

private:
    CodecDigestList m_trusted;
};
