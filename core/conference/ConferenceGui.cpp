#include "ConferenceGui.h"

#include "tool/thread/Thread.h"

#include <QDebug>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ConferenceGui)

// Made by QML, which owns it as it owns what it creates: no ownership is handed here.
ConferenceGui::ConferenceGui() : m_core(ConferenceCore::create(nullptr)) {
}

ConferenceGui::ConferenceGui(QSharedPointer<ConferenceCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread())
            moveToThread(gui);
}

ConferenceGui::~ConferenceGui() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    qDebug() << "[ConferenceGui] delete" << this;
}
