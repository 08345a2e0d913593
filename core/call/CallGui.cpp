#include "CallGui.h"

#include "app/App.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallGui)

CallGui::CallGui(QSharedPointer<CallCore> core) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    m_core = std::move(core);
    if (Thread::isInTavrelThread())
        if (App *app = App::getInstance())
            moveToThread(app->thread());
}

CallGui::~CallGui() {
    Thread::mustBeInMainThread(u"~CallGui"_s);
}
