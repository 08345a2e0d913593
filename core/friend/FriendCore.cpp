#include "FriendCore.h"

#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FriendCore)

QSharedPointer<FriendCore> FriendCore::create(const std::shared_ptr<tavrel::Friend> &contact, bool isStored,
                                              int sourceFlags) {
    QSharedPointer<FriendCore> core(new FriendCore(contact, isStored, sourceFlags), &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        core->moveToThread(app->thread());
    return core;
}

FriendCore::FriendCore(const std::shared_ptr<tavrel::Friend> &contact, bool isStored, int sourceFlags)
    : m_isStored(isStored), m_sourceFlags(sourceFlags) {
    Thread::mustBeInTavrelThread(getClassName());
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    if (!contact)
        return;
    // The vCard's full name where there is one: it is what the contact editor writes.
    const auto vcard = contact->getVcard();
    const std::string fullName = vcard && !vcard->getFullName().empty() ? vcard->getFullName() : contact->getName();
    m_fullName = Utils::coreStringToAppString(fullName);
    for (const auto &address : contact->getAddresses())
        m_addresses << Utils::coreStringToAppString(address->asStringUriOnly());
    if (const auto primary = contact->getAddress())
        m_defaultAddress = Utils::coreStringToAppString(primary->asStringUriOnly());
    m_pictureUri = Utils::coreStringToAppString(contact->getPhoto());
}

FriendCore::~FriendCore() = default;
