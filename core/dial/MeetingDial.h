// A meeting's address dialled through the guarded dispatch: as an ordinary call, or as the join of its conference; GUI thread.
#pragma once

#include "core/dial/DialDispatch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

// A meeting's address may come from someone else's invitation, so it is dialled only when it
// is a sip: or sips: address, and only through the gate and latch of the given dispatch.
// call() hands it to that dispatch as an ordinary call. join() asks the same gate and latch
// through a dispatch of its own that places no call: once the gate lets it through, the
// conference call is placed to the address as written, with the join's options
// ("microEnabled", "localVideoEnabled").
class MeetingDial : public QObject {
    Q_OBJECT
    Q_PROPERTY(DialDispatch *dialDispatch READ dialDispatch WRITE setDialDispatch NOTIFY dialDispatchChanged)

public:
    explicit MeetingDial(QObject *parent = nullptr);

    DialDispatch *dialDispatch() const { return m_dialDispatch; }
    void setDialDispatch(DialDispatch *dispatch);

    // A sip: or sips: scheme (any case) followed by something.
    static bool isMeetingAddress(const QString &uri);

    // False when the address is refused here (refused() tells why) or the dispatch placed nothing now.
    Q_INVOKABLE bool call(const QString &uri);
    Q_INVOKABLE bool join(const QString &uri, const QVariantMap &options = {});
    // The user's answer to a join's question (confirmationRequested).
    Q_INVOKABLE bool answer(int questionId, bool accepted);

signals:
    void dialDispatchChanged();
    void refused(const QString &title, const QString &text);
    void confirmationRequested(int questionId, const QString &title, const QString &text, const QString &acceptText,
                               const QString &rejectText);
    // The conference call to the address was requested.
    void joined(const QString &uri, const QVariantMap &options);

private:
    bool accept(const QString &uri);
    void followDispatch();

    QPointer<DialDispatch> m_dialDispatch;
    DialDispatch m_joinDispatch;
    QString m_joinUri;
    QMetaObject::Connection m_guardConnection;
    QMetaObject::Connection m_latchConnection;
};
