// A conference a call belongs to, as the UI sees it: subject, recording and the local participant; GUI thread.
// MINIMAL PLACEHOLDER of the conferences issue: a snapshot taken in the SDK thread at creation,
// changed afterwards only through its setters. The conferences issue completes it behind the
// same operations.
#pragma once

#include "core/conference/ParticipantCore.h"
#include "tool/thread/AbstractObject.h"

#include "sdk/Conference.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <memory>

class ConferenceCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString subject READ getSubject NOTIFY subjectChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)

public:
    // SDK thread; never null for a conference. Moved to the application's thread.
    static QSharedPointer<ConferenceCore> create(const std::shared_ptr<tavrel::Conference> &conference);
    ~ConferenceCore() override;

    QString getSubject() const { return m_subject; }
    void setSubject(const QString &subject);
    bool isRecording() const { return m_recording; }
    void setRecording(bool recording);
    // The local participant; null when the conference has none.
    QSharedPointer<ParticipantCore> getMe() const { return m_me; }

signals:
    void subjectChanged();
    void isRecordingChanged();

private:
    ConferenceCore() = default;

    QString m_subject;
    bool m_recording = false;
    QSharedPointer<ParticipantCore> m_me;
};
