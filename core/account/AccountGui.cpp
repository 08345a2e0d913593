/*
 * Keeps an account object alive while the QML engine holds the handle, and moves a handle made in
 * the SDK thread to the application's thread.
 */
#include "AccountGui.h"

#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountGui)

AccountGui::AccountGui(QSharedPointer<AccountCore> account) : m_account(std::move(account)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    if (Thread::isInTavrelThread())
        if (QCoreApplication *app = QCoreApplication::instance())
            moveToThread(app->thread());
}

AccountGui::~AccountGui() {
    Thread::mustBeInMainThread(u"~AccountGui"_s);
}
