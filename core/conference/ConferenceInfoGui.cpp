#include "ConferenceInfoGui.h"

#include "core/conference/ConferenceInfoCore.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

DEFINE_ABSTRACT_OBJECT(ConferenceInfoGui)

ConferenceInfoGui::ConferenceInfoGui(QObject *parent) : QObject(parent) {}

ConferenceInfoGui::ConferenceInfoGui(QSharedPointer<ConferenceInfoCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (QThread *gui = Thread::getApplicationThread(); gui && thread() != gui)
        moveToThread(gui);
}

ConferenceInfoGui::~ConferenceInfoGui() = default;
