/*
 * Lets several QML handles share one conversation's core: newHandle makes another over the same
 * pointer, and deleting a handle drops only its own reference.
 */
#include "ChatGui.h"

#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatGui)

ChatGui::ChatGui(QSharedPointer<ChatCore> core, QObject *parent) : QObject(parent), m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    if (QThread *gui = Thread::getApplicationThread(); gui && Thread::isInTavrelThread())
        moveToThread(gui);
}

ChatGui::~ChatGui() {
    Thread::mustBeInMainThread(u"~ChatGui"_s);
}

// Null when this handle has no core.
ChatGui *ChatGui::newHandle() const {
    return m_core ? new ChatGui(m_core) : nullptr;
}
