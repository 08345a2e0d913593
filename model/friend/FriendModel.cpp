#include "FriendModel.h"

#include "model/core/CoreModel.h"
#include "model/dnd/HistoryFavorite.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/image/AvatarProvider.h"
#include "tool/paths/Paths.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FriendModel)

namespace {
QString friendModelText(const std::string &text) {
    return Utils::coreStringToAppString(text);
}

// The file name an avatar URI of the image provider names, when it is a plain name in the
// avatars folder; empty for any other picture, and for a name that would lead elsewhere.
QString avatarFileName(const QString &uri) {
    const QString prefix = u"image://%1/"_s.arg(QLatin1String(AvatarProvider::ProviderId));
    if (!uri.startsWith(prefix))
        return QString();
    const QString name = uri.mid(prefix.size());
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(0)))
        return QString();
    return name;
}
} // namespace

FriendModel::FriendModel(const std::shared_ptr<tavrel::Friend> &contact, const QString &name, QObject *)
    : ::Listener<tavrel::Friend, tavrel::FriendListener>(contact) {
    Thread::mustBeInTavrelThread(getClassName());
    if (contact) {
        if (!contact->getName().empty() || !name.isEmpty())
            contact->setName(!contact->getName().empty() ? contact->getName() : Utils::appStringToCoreString(name));
        const auto vcard = contact->getVcard();
        if (vcard)
            m_fullName = friendModelText(vcard->getFullName());
        if (m_fullName.isEmpty())
            m_fullName = friendModelText(contact->getName());
        if (m_fullName.isEmpty())
            m_fullName = friendModelText(contact->getOrganization());
    }
    if (const auto coreModel = CoreModel::getInstance()) {
        connect(coreModel.get(), &CoreModel::friendUpdated, this, &FriendModel::onUpdated);
        connect(coreModel.get(), &CoreModel::friendRemoved, this, &FriendModel::onRemoved);
    }
}

std::shared_ptr<FriendModel> FriendModel::create(const std::shared_ptr<tavrel::Friend> &contact) {
    auto model = Utils::makeQObject_ptr<FriendModel>(contact);
    model->setSelf(std::shared_ptr<tavrel::FriendListener>(static_cast<tavrel::FriendListener *>(model.get()),
                                                           [](tavrel::FriendListener *) {}));
    return model;
}

FriendModel::~FriendModel() {
    Thread::mustBeInTavrelThread(u"~"_s + getClassName());
    setSelf(nullptr);
}

bool FriendModel::isThisFriend(const std::shared_ptr<tavrel::Friend> &other) const {
    if (!m_monitor || !other)
        return false;
    if (other == m_monitor)
        return true;
    const auto own = m_monitor->getAddress();
    if (!own)
        return false;
    for (const auto &address : other->getAddresses()) {
        if (address && address->weakEqual(own))
            return true;
    }
    return false;
}

std::shared_ptr<tavrel::Vcard> FriendModel::ensureVcard() const {
    if (!m_monitor)
        return nullptr;
    if (!m_monitor->getVcard())
        m_monitor->createVcard(m_monitor->getName());
    return m_monitor->getVcard();
}

QString FriendModel::getName() const {
    return ensureVcard() ? friendModelText(m_monitor->getName()) : QString();
}

void FriendModel::setName(const QString &name) {
    if (!m_monitor)
        return;
    if (!m_monitor->getVcard())
        m_monitor->createVcard(Utils::appStringToCoreString(name));
    if (m_monitor->getVcard())
        m_monitor->setName(Utils::appStringToCoreString(name));
}

QString FriendModel::getGivenName() const {
    const auto vcard = ensureVcard();
    return vcard ? friendModelText(vcard->getGivenName()) : QString();
}

QString FriendModel::getFamilyName() const {
    const auto vcard = ensureVcard();
    return vcard ? friendModelText(vcard->getFamilyName()) : QString();
}

QString FriendModel::getOrganization() const {
    const auto vcard = ensureVcard();
    return vcard ? friendModelText(vcard->getOrganization()) : QString();
}

QString FriendModel::getJob() const {
    const auto vcard = ensureVcard();
    return vcard ? friendModelText(vcard->getJobTitle()) : QString();
}

QString FriendModel::getPictureUri() const {
    const auto vcard = ensureVcard();
    return vcard ? friendModelText(m_monitor->getPhoto()) : QString();
}

QString FriendModel::getVCardAsString() const {
    const auto vcard = ensureVcard();
    if (!vcard)
        return QString();
    // The card with what the contact holds now: its numbers and picture live on the contact.
    auto card = tavrel::Vcard::create();
    card->setFullName(vcard->getFullName());
    card->setGivenName(vcard->getGivenName());
    card->setFamilyName(vcard->getFamilyName());
    card->setOrganization(vcard->getOrganization());
    card->setJobTitle(vcard->getJobTitle());
    card->setPhoto(m_monitor->getPhoto());
    for (const auto &number : m_monitor->getPhoneNumbers())
        card->addPhoneNumber(number);
    return friendModelText(card->asVcard4String());
}

// A changed value in the vCard marks the contact changed, so its list writes it.
#define FRIEND_MODEL_VCARD_SETTER(Setter, VcardSetter, Signal, FollowUp)                                               \
    void FriendModel::Setter(const QString &value) {                                                                   \
        const auto vcard = ensureVcard();                                                                              \
        if (!vcard)                                                                                                    \
            return;                                                                                                    \
        vcard->VcardSetter(Utils::appStringToCoreString(value));                                                      \
        m_monitor->setVcard(vcard);                                                                                    \
        FollowUp;                                                                                                      \
        emit Signal(value);                                                                                            \
    }
FRIEND_MODEL_VCARD_SETTER(setGivenName, setGivenName, givenNameChanged, recomputeFullName())
FRIEND_MODEL_VCARD_SETTER(setFamilyName, setFamilyName, familyNameChanged, recomputeFullName())
FRIEND_MODEL_VCARD_SETTER(setOrganization, setOrganization, organizationChanged, (void)0)
FRIEND_MODEL_VCARD_SETTER(setJob, setJobTitle, jobChanged, (void)0)
#undef FRIEND_MODEL_VCARD_SETTER

QString FriendModel::getFullName() const {
    if (!m_fullName.isEmpty())
        return m_fullName;
    return getGivenName() + u" "_s + getFamilyName();
}

void FriendModel::setFullName(const QString &name) {
    if (name == m_fullName)
        return;
    m_fullName = name;
    emit fullNameChanged(getFullName());
}

void FriendModel::recomputeFullName() {
    QStringList names;
    for (const QString &name : {getGivenName(), getFamilyName()})
        if (!name.isEmpty())
            names << name;
    if (!names.isEmpty())
        setFullName(names.join(u' '));
}

void FriendModel::setPictureUri(const QString &uri) {
    Thread::mustBeInTavrelThread(log().arg(u"void FriendModel::setPictureUri(const QString&)"_s));
    if (!m_monitor)
        return;
    const QString oldName = avatarFileName(friendModelText(m_monitor->getPhoto()));
    if (!oldName.isEmpty()) {
        const QString path = QDir(Paths::getAvatarsDirPath()).filePath(oldName);
        if (QFile::exists(path) && !QFile::remove(path))
            qWarning().noquote() << log().arg(u"Cannot delete old avatar file at "_s + path);
    }
    m_monitor->setPhoto(Utils::appStringToCoreString(uri));
    if (const auto vcard = m_monitor->getVcard())
        vcard->setPhoto(Utils::appStringToCoreString(uri));
    emit pictureUriChanged(uri);
}

std::list<std::shared_ptr<const tavrel::Address>> FriendModel::getAddresses() const {
    return m_monitor ? m_monitor->getAddresses() : std::list<std::shared_ptr<const tavrel::Address>>();
}

QString FriendModel::getDefaultAddress() const {
    const auto address = m_monitor ? m_monitor->getAddress() : nullptr;
    return address ? friendModelText(address->asStringUriOnly()) : QString();
}

QString FriendModel::getDefaultFullAddress() const {
    const auto address = m_monitor ? m_monitor->getAddress() : nullptr;
    return address ? friendModelText(address->asString()) : QString();
}

void FriendModel::appendAddress(const std::shared_ptr<const tavrel::Address> &address) {
    if (!m_monitor || !address)
        return;
    m_monitor->addAddress(address);
    announceAddresses();
}

void FriendModel::appendAddresses(const std::list<std::shared_ptr<const tavrel::Address>> &addresses) {
    if (!m_monitor)
        return;
    for (const auto &address : addresses)
        if (address)
            m_monitor->addAddress(address);
    announceAddresses();
}

void FriendModel::removeAddress(const std::shared_ptr<const tavrel::Address> &address) {
    if (!m_monitor || !address)
        return;
    m_monitor->removeAddress(address);
    announceAddresses();
}

void FriendModel::setAddress(const std::shared_ptr<const tavrel::Address> &address) {
    if (!m_monitor || !address)
        return;
    m_monitor->setAddress(address);
    announceDefaultAddress();
}

void FriendModel::clearAddresses() {
    if (!m_monitor)
        return;
    for (const auto &address : m_monitor->getAddresses())
        m_monitor->removeAddress(address);
    announceAddresses();
}

void FriendModel::resetAddresses(const std::list<std::shared_ptr<const tavrel::Address>> &addresses) {
    if (!m_monitor)
        return;
    for (const auto &address : m_monitor->getAddresses())
        m_monitor->removeAddress(address);
    for (const auto &address : addresses)
        if (address)
            m_monitor->addAddress(address);
    announceAddresses();
}

// The model's own follow-up runs before the receivers hear of the change, as the receiver
// connected first did when it was a connection of the model to itself (four of those cost every
// contact of a long list its own list of connections).
void FriendModel::announceAddresses() {
    keepDefaultAddress();
    emit addressesChanged();
}

void FriendModel::announceDefaultAddress() {
    keepDefaultAddress();
    emit defaultAddressChanged();
}

void FriendModel::keepDefaultAddress() {
    if (!m_monitor)
        return;
    const auto addresses = m_monitor->getAddresses();
    if (!addresses.empty() && !m_monitor->getAddress())
        m_monitor->setAddress(addresses.front());
}

std::list<std::shared_ptr<tavrel::FriendPhoneNumber>> FriendModel::getPhoneNumbers() const {
    return m_monitor ? m_monitor->getPhoneNumbersWithLabel() : std::list<std::shared_ptr<tavrel::FriendPhoneNumber>>();
}

void FriendModel::appendPhoneNumber(const std::shared_ptr<const tavrel::FriendPhoneNumber> &number) {
    if (!m_monitor || !number)
        return;
    m_monitor->addPhoneNumberWithLabel(number);
    emit phoneNumbersChanged();
}

void FriendModel::appendPhoneNumbers(const std::list<std::shared_ptr<tavrel::FriendPhoneNumber>> &numbers) {
    if (!m_monitor)
        return;
    for (const auto &number : numbers)
        if (number)
            m_monitor->addPhoneNumberWithLabel(number);
    emit phoneNumbersChanged();
}

void FriendModel::removePhoneNumber(const QString &number) {
    if (!m_monitor)
        return;
    m_monitor->removePhoneNumber(Utils::appStringToCoreString(number));
    emit phoneNumbersChanged();
}

void FriendModel::clearPhoneNumbers() {
    if (!m_monitor)
        return;
    for (const auto &number : m_monitor->getPhoneNumbers())
        m_monitor->removePhoneNumber(number);
    emit phoneNumbersChanged();
}

void FriendModel::resetPhoneNumbers(const std::list<std::shared_ptr<tavrel::FriendPhoneNumber>> &numbers) {
    if (!m_monitor)
        return;
    for (const auto &number : m_monitor->getPhoneNumbers())
        m_monitor->removePhoneNumber(number);
    for (const auto &number : numbers)
        if (number)
            m_monitor->addPhoneNumberWithLabel(number);
    emit phoneNumbersChanged();
}

bool FriendModel::getStarred() const {
    return m_monitor && m_monitor->getStarred();
}

void FriendModel::setStarred(bool starred) {
    if (!m_monitor)
        return;
    Thread::mustBeInTavrelThread(log().arg(u"void FriendModel::setStarred(bool)"_s));
    QPointer<FriendModel> self(this);
    Dnd::setContactStarred(m_monitor, starred,
                           [self, starred](const std::shared_ptr<tavrel::Friend> &contact, bool created) {
                               if (self)
                                   emit self->starredChanged(starred);
                               const auto coreModel = CoreModel::getInstance();
                               if (!coreModel || !contact)
                                   return;
                               if (created)
                                   emit coreModel->friendCreated(contact);
                               else
                                   emit coreModel->friendUpdated(contact);
                           });
}

std::list<std::shared_ptr<tavrel::FriendDevice>> FriendModel::getDevices() const {
    return m_monitor ? m_monitor->getDevices() : std::list<std::shared_ptr<tavrel::FriendDevice>>();
}

tavrel::SecurityLevel FriendModel::getSecurityLevel() const {
    return m_monitor ? m_monitor->getSecurityLevel() : tavrel::SecurityLevel::None;
}

tavrel::SecurityLevel
FriendModel::getSecurityLevelForAddress(const std::shared_ptr<const tavrel::Address> &address) const {
    return m_monitor ? m_monitor->getSecurityLevelForAddress(address) : tavrel::SecurityLevel::None;
}

TavrelEnums::Presence FriendModel::getPresence(const std::shared_ptr<tavrel::Friend> &contact) {
    if (!contact)
        return TavrelEnums::Presence::Undefined;
    return ToolModel::corePresenceModelToAppPresence(contact->getPresenceModel());
}

QString FriendModel::getPresenceNote(const std::shared_ptr<tavrel::Friend> &contact) {
    const auto presence = contact ? contact->getPresenceModel() : nullptr;
    if (!presence)
        return QString();
    QString language = QLocale().name();
    if (language.size() > 2)
        language.truncate(2);
    const auto note = presence->getNote(Utils::appStringToCoreString(language));
    return note ? friendModelText(note->getContent()) : QString();
}

void FriendModel::remove() {
    if (!m_monitor)
        return;
    const auto contact = m_monitor;
    const auto list = contact->getFriendList();
    if (list && list == SettingsModel::getCardDAVListForNewFriends()) {
        list->removeFriend(contact);
        list->synchronizeFriendsFromServer();
    }
    contact->remove();
    if (const auto coreModel = CoreModel::getInstance())
        emit coreModel->friendRemoved(contact);
}

void FriendModel::onPresenceReceived(const std::shared_ptr<tavrel::Friend> &contact) {
    const auto address = contact ? contact->getAddress() : nullptr;
    const TavrelEnums::Presence presence = getPresence(contact);
    qInfo().noquote() << log().arg(u"presence received for contact %1 : %2"_s.arg(
        address ? PrivacyPolicy::redactLog(friendModelText(address->asStringUriOnly())) : u"NULL"_s,
        TavrelEnums::toString(presence)));
    emit presenceReceived(presence, getPresenceNote(contact));
}

void FriendModel::onUpdated(const std::shared_ptr<tavrel::Friend> &contact) {
    if (!isThisFriend(contact))
        return;
    recomputeFullName();
    emit givenNameChanged(getGivenName());
    emit familyNameChanged(getFamilyName());
    emit organizationChanged(getOrganization());
    emit jobChanged(getJob());
    emit pictureUriChanged(getPictureUri());
    emit updated();
}

void FriendModel::onRemoved(const std::shared_ptr<tavrel::Friend> &contact) {
    if (!contact || !isThisFriend(contact))
        return;
    setSelf(nullptr);
    setMonitor(nullptr);
    emit removed();
}
