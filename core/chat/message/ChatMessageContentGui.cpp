/*
 * Leaves each handle to the garbage collector of the QML engine; one made in the SDK thread is
 * moved to the GUI thread, where the destructor requires it to end.
 */
#include "ChatMessageContentGui.h"

#include "core/chat/message/ChatMessageContentCore.h"
#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatMessageContentGui)

ChatMessageContentGui::ChatMessageContentGui(QSharedPointer<ChatMessageContentCore> core) : m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    if (QThread *gui = Thread::getApplicationThread(); gui && Thread::isInTavrelThread())
        moveToThread(gui);
}

ChatMessageContentGui::~ChatMessageContentGui() {
    Thread::mustBeInMainThread(u"~ChatMessageContentGui"_s);
}
