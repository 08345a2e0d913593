#include "RecordingGui.h"

#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(RecordingGui)

RecordingGui::RecordingGui(QSharedPointer<RecordingCore> core) : m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread())
            moveToThread(gui);
}

RecordingGui::~RecordingGui() {
    Thread::mustBeInMainThread(u"~RecordingGui"_s);
}
