#include "ChatMessageGui.h"

#include "tool/thread/Thread.h"

#include <QJSEngine>

ChatMessageGui::ChatMessageGui(QSharedPointer<ChatMessageCore> core, QObject *parent) : QObject(parent), m_core(std::move(core)) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    if (QThread *gui = Thread::getApplicationThread(); gui && Thread::isInTavrelThread())
        moveToThread(gui);
}
