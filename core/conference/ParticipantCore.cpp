/*
 * Copies an SDK participant into plain values and keeps that copy current across two threads.
 * create() builds the object, wires it and then hands it to the GUI thread. Later work that needs
 * the SDK runs in the SDK thread on copied values, and its result comes back as a job that calls a
 * setter here. The setters emit only on a real change, so repeated contact events with the same
 * outcome stay silent.
 */
#include "ParticipantCore.h"

#include "model/conference/ParticipantModel.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/ParticipantDevice.h"
#include "sdk/Vcard.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

#include <QQmlEngine>
#include <QTimer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ParticipantCore)

namespace {
// The full name of the vCard wins over the contact's own name. No contact gives an empty text,
// which leaves the choice to the other name sources.
QString contactName(const std::shared_ptr<tavrel::Friend> &contact) {
    if (!contact)
        return QString();
    if (const auto vcard = contact->getVcard(); vcard && !vcard->getFullName().empty())
        return Utils::coreStringToAppString(vcard->getFullName());
    return Utils::coreStringToAppString(contact->getName());
}

// The contact's address that designates the participant; null when none does.
std::shared_ptr<const tavrel::Address> matchingAddress(const std::shared_ptr<tavrel::Friend> &contact,
                                                       const std::shared_ptr<const tavrel::Address> &participant) {
    if (!contact || !participant)
        return nullptr;
    // The first match wins. The contact's own address object is returned rather than the
    // participant's, because setSelf reads the display name from it.
    for (const auto &address : contact->getAddresses())
        if (address && address->weakEqual(participant))
            return address;
    return nullptr;
}
} // namespace

QSharedPointer<ParticipantCore> ParticipantCore::create(const std::shared_ptr<tavrel::Participant> &participant) {
    // The last reference may be dropped in either thread; deleteLater leaves the deletion to the
    // event loop of the thread the object lives in, which the check in the destructor relies on.
    QSharedPointer<ParticipantCore> core(new ParticipantCore(participant), &QObject::deleteLater);
    core->setSelf(core);
    // Qt lets an object be moved only from the thread it lives in, so the creating thread does it
    // here, once the wiring is done.
    if (QThread *gui = Thread::getApplicationThread(); gui && core->thread() != gui)
        core->moveToThread(gui);
    return core;
}

ParticipantCore::ParticipantCore(const std::shared_ptr<tavrel::Participant> &participant) {
    // Without a participant no participant data is read, so a placeholder may be built outside the
    // SDK thread.
    if (participant)
        Thread::mustBeInTavrelThread(getClassName());
    // The shared pointer owns the object; without this the QML engine could claim a parentless
    // object it is handed and collect it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // A model is made even for a null participant, so setSelf has one to connect to. It is moved
    // because a placeholder may be built in another thread than the core model's.
    m_model = Utils::makeQObject_ptr<ParticipantModel>(participant);
    if (const auto coreModel = CoreModel::getInstance(); coreModel && m_model->thread() != coreModel->thread())
        m_model->moveToThread(coreModel->thread());
    if (!participant)
        return;
    m_isAdmin = participant->isAdmin();
    const auto address = participant->getAddress();
    if (address) {
        m_username = Utils::coreStringToAppString(address->getUsername());
        m_sipAddress = Utils::coreStringToAppString(address->asStringUriOnly());
    }
    // This and applyDisplayName below read m_sipAddress, so the address must be set first.
    m_isMe = ToolModel::isMe(m_sipAddress);
    m_creationTime = QDateTime::fromSecsSinceEpoch(participant->getCreationTime());
    const auto contact = address ? ToolModel::findFriendByAddress(address) : nullptr;
    applyDisplayName(contactName(contact),
                     address ? Utils::coreStringToAppString(address->getDisplayName()) : QString());
    if (contact)
        m_securityLevel = TavrelEnums::fromTavrel(contact->getSecurityLevel());
    // Only strings are kept, so the GUI thread never touches an SDK device. A device without an
    // address stays in the list with an empty one.
    for (const auto &device : participant->getDevices()) {
        QVariantMap map;
        map[u"name"_s] = Utils::coreStringToAppString(device->getName());
        const auto deviceAddress = device->getAddress();
        map[u"address"_s] = deviceAddress ? Utils::coreStringToAppString(deviceAddress->asStringUriOnly()) : QString();
        m_devices << map;
    }
}

ParticipantCore::~ParticipantCore() {
    Thread::mustBeInMainThread(u"~ParticipantCore"_s);
}

void ParticipantCore::setSelf(QSharedPointer<ParticipantCore> me) {
    m_participantConnection = SafeConnection<ParticipantCore, ParticipantModel>::create(me, m_model);
    // The default of 30 seconds becomes a timer of 30000 ms. The timer is bound to this object, so
    // it does not fire once the object is gone. Every start has its own timer: two starts give two
    // timeouts.
    m_participantConnection->connectFromCore(&ParticipantCore::lStartInvitation, [this](int seconds) {
        QTimer::singleShot(seconds * 1000, this, &ParticipantCore::onEndOfInvitation);
    });
    // Connected after the constructor has stored the first address, so only later changes ask for
    // the flag again.
    connect(this, &ParticipantCore::sipAddressChanged, this, &ParticipantCore::updateIsMe);
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    m_coreModelConnection = SafeConnection<ParticipantCore, CoreModel>::create(me, coreModel);
    // The handlers hold the link and the model weakly, so they don't prolong the life of either.
    const QWeakPointer<SafeConnection<ParticipantCore, CoreModel>> weak = m_coreModelConnection.toWeakRef();
    const std::weak_ptr<ParticipantModel> model = m_model;
    // Runs in the SDK thread for every contact event of the application, so it first drops
    // contacts that do not designate this participant. It reads the address from the model, not
    // from m_sipAddress, which belongs to the GUI thread.
    auto onContact = [this, weak, model](const std::shared_ptr<tavrel::Friend> &contact, bool removed) {
        const auto strongModel = model.lock();
        const auto address = strongModel ? strongModel->getAddress() : nullptr;
        const auto match = matchingAddress(contact, address);
        if (!match)
            return;
        // A removed contact must no longer lend its name: if "Anna" was the contact's name, the
        // contact name is now empty and the display name comes from the participant's own address.
        const QString name = removed ? QString() : contactName(contact);
        const QString displayName =
            Utils::coreStringToAppString(removed ? address->getDisplayName() : match->getDisplayName());
        if (const auto link = weak.toStrongRef())
            link->invokeToCore([this, name, displayName]() { applyDisplayName(name, displayName); });
    };
    m_coreModelConnection->connectFromModel(&CoreModel::friendCreated, [onContact](const std::shared_ptr<tavrel::Friend> &c) {
        onContact(c, false);
    });
    m_coreModelConnection->connectFromModel(&CoreModel::friendUpdated, [onContact](const std::shared_ptr<tavrel::Friend> &c) {
        onContact(c, false);
    });
    m_coreModelConnection->connectFromModel(&CoreModel::friendRemoved, [onContact](const std::shared_ptr<tavrel::Friend> &c) {
        onContact(c, true);
    });
}

// The constructor calls this too, before anything is connected, so that first change signal
// reaches nobody.
void ParticipantCore::applyDisplayName(const QString &contactName, const QString &addressDisplayName) {
    setDisplayName(RemotePartyFormatter::presentParty(m_sipAddress, contactName, addressDisplayName, QString(),
                                                      Utils::getConfiguredCountryCode())
                       .primaryText);
}

void ParticipantCore::updateIsMe() {
    // An object that was never wired has no way into the SDK thread, so its flag stays as it is.
    if (!m_participantConnection)
        return;
    // Copied here because the job runs in the SDK thread while m_sipAddress may change in the GUI
    // thread.
    const QString address = m_sipAddress;
    const QWeakPointer<SafeConnection<ParticipantCore, ParticipantModel>> weak = m_participantConnection.toWeakRef();
    m_participantConnection->invokeToModel([this, weak, address]() {
        const bool me = ToolModel::isMe(address);
        if (const auto link = weak.toStrongRef())
            link->invokeToCore([this, me]() { setIsMe(me); });
    });
}

void ParticipantCore::onEndOfInvitation() {
    emit invitationTimeout(this);
}

// The signal starts updateIsMe on a wired object, so isMe follows only after a round trip through
// the SDK thread and until then still describes the old address. The username and display name are
// not derived again.
void ParticipantCore::setSipAddress(const QString &address) {
    if (m_sipAddress == address)
        return;
    m_sipAddress = address;
    emit sipAddressChanged();
}

void ParticipantCore::setDisplayName(const QString &name) {
    if (m_displayName == name)
        return;
    m_displayName = name;
    emit displayNameChanged();
}

void ParticipantCore::setUsername(const QString &name) {
    if (m_username == name)
        return;
    m_username = name;
    emit usernameChanged();
}

void ParticipantCore::setIsAdmin(const bool &admin) {
    if (m_isAdmin == admin)
        return;
    m_isAdmin = admin;
    emit isAdminChanged();
}

// updateIsMe calls this from its job back in the GUI thread; the flag has no QML setter because it
// follows from the address.
void ParticipantCore::setIsMe(bool isMe) {
    if (m_isMe == isMe)
        return;
    m_isMe = isMe;
    emit isMeChanged();
}
