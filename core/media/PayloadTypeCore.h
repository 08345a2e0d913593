// One codec as the UI sees it: its facts, the user's enabled choice and its saving; GUI thread (made in the SDK thread).
#pragma once

#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include "sdk/PayloadType.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

class PayloadTypeModel;

// A write of enabled only records the user's choice; save() sends it to the SDK core.
class PayloadTypeCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    enum class Family { Audio = 0, Video = 1, Text = 2 };
    Q_ENUM(Family)

private:
    Q_PROPERTY(Family family READ getFamily CONSTANT)
    Q_PROPERTY(int clockRate READ getClockRate WRITE setClockRate NOTIFY clockRateChanged)
    Q_PROPERTY(QString recvFmtp READ getRecvFmtp WRITE setRecvFmtp NOTIFY recvFmtpChanged)
    Q_PROPERTY(bool enabled READ getEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString mimeType READ getMimeType WRITE setMimeType NOTIFY mimeTypeChanged)
    Q_PROPERTY(QString encoderDescription READ getEncoderDescription WRITE setEncoderDescription NOTIFY
                   encoderDescriptionChanged)

public:
    // SDK thread: a core over the codec, linked, then moved to the GUI thread.
    static QSharedPointer<PayloadTypeCore> create(Family family, const std::shared_ptr<tavrel::PayloadType> &payloadType);
    PayloadTypeCore(Family family, const std::shared_ptr<tavrel::PayloadType> &payloadType);
    // What QML makes: an audio codec with no model, disabled, that never saves.
    PayloadTypeCore();
    ~PayloadTypeCore() override;

    void setSelf(const QSharedPointer<PayloadTypeCore> &me);
    Q_INVOKABLE void save();

    Family getFamily() const { return m_family; }
    int getClockRate() const { return m_clockRate; }
    void setClockRate(int clockRate);
    QString getRecvFmtp() const { return m_recvFmtp; }
    void setRecvFmtp(const QString &recvFmtp);
    bool getEnabled() const { return m_enabled; }
    QString getMimeType() const { return m_mimeType; }
    void setMimeType(const QString &mimeType);
    QString getEncoderDescription() const { return m_encoderDescription; }
    void setEncoderDescription(const QString &description);
    bool isDownloadable() const { return m_downloadable; }
    bool isChanged() const { return m_changed; }

signals:
    // A QML write of enabled: the user's choice, not yet saved.
    void setEnabled(bool enabled);
    void clockRateChanged();
    void recvFmtpChanged();
    void enabledChanged();
    void mimeTypeChanged();
    void encoderDescriptionChanged();
    void changed();

protected:
    int m_clockRate = 0;
    QString m_recvFmtp;
    Family m_family = Family::Audio;
    bool m_downloadable = false;
    bool m_changed = false;
    bool m_enabled = false;
    QString m_mimeType;
    QString m_encoderDescription;
    std::shared_ptr<PayloadTypeModel> m_model;
    QSharedPointer<SafeConnection<PayloadTypeCore, PayloadTypeModel>> m_link;
};
