/*
 * Counts a handle as one reader of the contact it wraps, from construction to destruction, and
 * passes on that contact's stored-state signal.
 */
#include "FriendGui.h"

#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FriendGui)

FriendGui::FriendGui(QObject *parent) : QObject(parent) {
    Thread::mustBeInMainThread(getClassName());
    m_contact = FriendCore::create(nullptr, true, 0);
    connect(m_contact.data(), &FriendCore::isStoredChanged, this, &FriendGui::isStoredChanged);
}

FriendGui::FriendGui(QSharedPointer<FriendCore> contact) : m_contact(std::move(contact)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::JavaScriptOwnership);
    // Only the thread a QObject lives in can move it away, so this happens here; the destructor
    // requires the main thread.
    if (Thread::isInTavrelThread())
        if (QCoreApplication *app = QCoreApplication::instance())
            moveToThread(app->thread());
    if (m_contact) {
        connect(m_contact.data(), &FriendCore::isStoredChanged, this, &FriendGui::isStoredChanged);
        m_contact->addReader();
    }
}

FriendGui::~FriendGui() {
    Thread::mustBeInMainThread(u"~FriendGui"_s);
    // A handle built around a null contact has no reader to give back.
    if (m_contact)
        m_contact->removeReader();
}
