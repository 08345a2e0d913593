#include "ConferenceCore.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceCore)

QSharedPointer<ConferenceCore> ConferenceCore::create(const std::shared_ptr<tavrel::Conference> &conference) {
    Thread::mustBeInTavrelThread(u"ConferenceCore::create"_s);
    QSharedPointer<ConferenceCore> core(new ConferenceCore(), &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(core.data(), QQmlEngine::CppOwnership);
    if (conference) {
        core->m_subject = Utils::coreStringToAppString(conference->getSubject());
        core->m_recording = conference->isRecording();
        core->m_me = ParticipantCore::create(conference->getMe());
    }
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

ConferenceCore::~ConferenceCore() = default;

void ConferenceCore::setSubject(const QString &subject) {
    if (m_subject == subject)
        return;
    m_subject = subject;
    emit subjectChanged();
}

void ConferenceCore::setRecording(bool recording) {
    if (m_recording == recording)
        return;
    m_recording = recording;
    emit isRecordingChanged();
}
