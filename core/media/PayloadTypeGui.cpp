#include "PayloadTypeGui.h"

#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(PayloadTypeGui)

PayloadTypeGui::PayloadTypeGui(QSharedPointer<PayloadTypeCore> core) : m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    if (Thread::isInTavrelThread())
        if (QThread *gui = Thread::getApplicationThread())
            moveToThread(gui);
}

PayloadTypeGui::~PayloadTypeGui() {
    Thread::mustBeInMainThread(u"~PayloadTypeGui"_s);
}
