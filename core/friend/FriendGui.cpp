#include "FriendGui.h"

#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FriendGui)

FriendGui::FriendGui(QSharedPointer<FriendCore> contact) : m_contact(std::move(contact)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (Thread::isInTavrelThread())
        if (QCoreApplication *app = QCoreApplication::instance())
            moveToThread(app->thread());
}

FriendGui::~FriendGui() {
    Thread::mustBeInMainThread(u"~FriendGui"_s);
}
