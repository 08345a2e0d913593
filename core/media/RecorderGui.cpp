#include "RecorderGui.h"

#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(RecorderGui)

RecorderGui::RecorderGui(QObject *parent) : QObject(parent) {
    Thread::mustBeInMainThread(getClassName());
    m_core = RecorderCore::create();
    connect(m_core.data(), &RecorderCore::errorChanged, this, &RecorderGui::errorChanged);
    connect(m_core.data(), &RecorderCore::stateChanged, this, &RecorderGui::stateChanged);
    connect(m_core.data(), &RecorderCore::ready, this, &RecorderGui::ready);
}

RecorderGui::RecorderGui(QSharedPointer<RecorderCore> core) : m_core(std::move(core)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread())
            moveToThread(gui);
}

RecorderGui::~RecorderGui() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    m_core.clear();
}
