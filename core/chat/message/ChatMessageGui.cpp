/*
 * Gives QML a handle that shares ownership of a message core.
 */
#include "ChatMessageGui.h"

#include "tool/thread/Thread.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatMessageGui)

ChatMessageGui::ChatMessageGui(QSharedPointer<ChatMessageCore> core, QObject *parent) : QObject(parent), m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    // Qt can't move an object that has a parent, so a handle made in the SDK thread needs none.
    if (QThread *gui = Thread::getApplicationThread(); gui && Thread::isInTavrelThread())
        moveToThread(gui);
}

ChatMessageGui::~ChatMessageGui() {
    Thread::mustBeInMainThread(u"~ChatMessageGui"_s);
}
