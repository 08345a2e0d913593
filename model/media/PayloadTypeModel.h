// One codec of the SDK core: its facts and its enabled flag; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/PayloadType.h"

#include <QObject>
#include <QString>
#include <memory>

// Owned by its core through a shared pointer whose deleter is deleteLater; never has a parent.
class PayloadTypeModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit PayloadTypeModel(const std::shared_ptr<tavrel::PayloadType> &payloadType, QObject *parent = nullptr);

    bool getEnabled() const;
    int getClockRate() const;
    // Changes the SDK's codec and announces it, only when the value differs from the SDK's.
    void setEnabled(const bool &enabled);
    QString getEncoderDescription() const;
    QString getMimeType() const;
    QString getRecvFmtp() const;

signals:
    void enabledChanged(bool enabled);

private:
    std::shared_ptr<tavrel::PayloadType> m_payloadType;
};
