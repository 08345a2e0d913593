#include "ConferenceInfoGui.h"

#include "core/conference/ConferenceInfoCore.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceInfoGui)

// Made by QML (or by C++ as a new meeting): an object QML creates is its own already, and a
// QML data block set here before QML sets its own would be lost.
ConferenceInfoGui::ConferenceInfoGui(QObject *parent) : QObject(parent), m_core(ConferenceInfoCore::create(nullptr)) {
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread(); gui && thread() != gui)
            moveToThread(gui);
}

ConferenceInfoGui::ConferenceInfoGui(QSharedPointer<ConferenceInfoCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread(); gui && thread() != gui)
            moveToThread(gui);
}

ConferenceInfoGui::~ConferenceInfoGui() {
    Thread::mustBeInMainThread(u"~ConferenceInfoGui"_s);
}
