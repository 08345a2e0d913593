/*
 * Holds one contact's fields for the GUI and exchanges them with the SDK's contact in the SDK
 * thread. Reading goes through readFields() and then assign() or refreshFields(); writing copies
 * the object in save(), writes the copy into the model and comes back through finishSave(). wire()
 * connects the model's reports to the setters here, and a row object does so only while somebody
 * reads it. Plain values cross between the threads inside the lambdas, which also hold the link
 * and often the model. m_isSaved tells whether the fields hold unsaved edits, so the path a value
 * takes decides whether that mark is cleared.
 */
#include "FriendCore.h"

#include "model/core/CoreModel.h"
#include "model/friend/FriendModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/thread/Thread.h"

#include "sdk/Call.h"
#include "sdk/Factory.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FriendCore)

namespace {
// The catalogue's translation of the key in the class's context, or the English text.
QString friendText(const char *key, const char *english) {
    const QString translated = QCoreApplication::translate("FriendCore", key);
    return translated == QLatin1String(key) ? QString::fromUtf8(english) : translated;
}
QString numberLabel() {
    return friendText("number", "Number");
}
QString phoneLabel() {
    return friendText("device_id", "Phone");
}
QString friendCoreText(const std::string &text) {
    return Utils::coreStringToAppString(text);
}
QString entryAddress(const QVariant &entry) {
    return entry.toMap().value(u"address"_s).toString();
}
QString entryLabel(const QVariant &entry) {
    return entry.toMap().value(u"label"_s).toString();
}
// With sdkLabels the SDK's own label is taken, even an empty one; without it each entry gets the
// general phone label. Null numbers are skipped, so the result can be shorter than the input.
QList<QVariant> phoneEntries(const std::list<std::shared_ptr<tavrel::FriendPhoneNumber>> &numbers, bool sdkLabels) {
    QList<QVariant> entries;
    for (const auto &number : numbers) {
        if (!number)
            continue;
        QString label = sdkLabels ? friendCoreText(number->getLabel()) : QString();
        if (label.isEmpty() && !sdkLabels)
            label = phoneLabel();
        entries << Utils::createFriendAddressVariant(label, friendCoreText(number->getPhoneNumber()));
    }
    return entries;
}
// A call passes through both states, so either one triggers a reading of the devices.
bool isCallEnd(tavrel::Call::State state) {
    return state == tavrel::Call::State::End || state == tavrel::Call::State::Released;
}
} // namespace

QSharedPointer<FriendCore> FriendCore::create(const std::shared_ptr<tavrel::Friend> &contact, bool isStored,
                                              int sourceFlags) {
    // The last reference may be dropped in another thread than the object's own; deleteLater
    // leaves the destruction to the event loop of the thread the object lives in.
    QSharedPointer<FriendCore> core(new FriendCore(contact, isStored, sourceFlags), &QObject::deleteLater);
    core->setSelf(core);
    // The object is built in the SDK thread when it has a contact, and its setters run on the GUI
    // thread, so it moves there before anyone receives it. moveToThread() has to be called from
    // the thread the object lives in, which is still this one.
    if (QCoreApplication *app = QCoreApplication::instance())
        core->moveToThread(app->thread());
    return core;
}

QSharedPointer<FriendCore> FriendCore::create(const Fields &fields, std::shared_ptr<FriendModel> model) {
    // Takes fields already read by readFields(), so no SDK access happens here and the object
    // stays in the calling thread.
    QSharedPointer<FriendCore> core(new FriendCore(fields, std::move(model)), &QObject::deleteLater);
    core->setSelf(core);
    return core;
}

QSharedPointer<FriendCore> FriendCore::createForRow(const Fields &fields, std::shared_ptr<FriendModel> model) {
    QSharedPointer<FriendCore> core(new FriendCore(fields, std::move(model)), &QObject::deleteLater);
    // Has to be set before setSelf(): with the mark and no readers, setSelf() keeps just the weak
    // reference, and the wiring waits for the first addReader().
    core->m_wiredWhenRead = true;
    core->setSelf(core);
    return core;
}

// Collects everything shown of a contact in one go, so the GUI thread never has to ask the SDK for
// a field. A null model, or one whose contact is gone, gives default Fields, which are not marked
// as saved.
FriendCore::Fields FriendCore::readFields(const std::shared_ptr<FriendModel> &model, bool isStored, int sourceFlags) {
    Fields fields;
    const auto contact = model ? model->getFriend() : nullptr;
    if (!contact)
        return fields;
    const LiveState live = readLiveState(model);
    fields.presence = live.presence;
    fields.presenceNote = live.presenceNote;
    fields.devices = live.devices;
    fields.pictureUri = friendCoreText(contact->getPhoto());
    fields.fullName = model->getFullName();
    // The contact's main address or, without one, the first usable entry of its list: with no main
    // address and the list null, A, B, the default becomes A. Both default fields stay empty when
    // there is none.
    auto primary = contact->getAddress();
    if (!primary)
        for (const auto &address : contact->getAddresses())
            if (address) {
                primary = address;
                break;
            }
    if (const auto vcard = contact->getVcard()) {
        fields.organization = friendCoreText(vcard->getOrganization());
        fields.job = friendCoreText(vcard->getJobTitle());
        fields.givenName = friendCoreText(vcard->getGivenName());
        fields.familyName = friendCoreText(vcard->getFamilyName());
        fields.vcard = model->getVCardAsString();
    }
    fields.addresses = addressEntries(model);
    if (primary) {
        fields.defaultAddress = friendCoreText(primary->asStringUriOnly());
        fields.defaultFullAddress = friendCoreText(primary->asString());
    }
    fields.phoneNumbers = phoneEntries(contact->getPhoneNumbersWithLabel(), true);
    // The SDK's labels were kept as they are, so the blank ones get the general phone label here;
    // the number itself is unchanged.
    for (auto &entry : fields.phoneNumbers)
        if (entryLabel(entry).isEmpty())
            entry = Utils::createFriendAddressVariant(phoneLabel(), entryAddress(entry));
    fields.starred = contact->getStarred();
    // Fields just read equal what the model holds, so there is nothing to save yet.
    fields.isSaved = true;
    fields.isStored = isStored;
    // Two sources count: membership in the LDAP list, or the LDAP bit in the flags of the search
    // that found the contact. addReader() passes 0 for the flags, which does no harm because
    // refreshFields() leaves the origin marks alone.
    fields.isLdap = ToolModel::friendIsInFriendList(ToolModel::getLdapFriendList(), contact) ||
                    (sourceFlags & int(TavrelEnums::MagicSearchSource::LdapServers));
    fields.isCardDAV = sourceFlags & int(TavrelEnums::MagicSearchSource::RemoteCardDAV);
    fields.isAppFriend = ToolModel::friendIsInFriendList(ToolModel::getAppFriendList(), contact);
    return fields;
}

// The part of a contact that changes without an edit: presence, its note and the devices.
// addReader() reads it separately because refreshFields() does not carry these values.
FriendCore::LiveState FriendCore::readLiveState(const std::shared_ptr<FriendModel> &model) {
    LiveState state;
    const auto contact = model ? model->getFriend() : nullptr;
    if (!contact)
        return state;
    state.presence = FriendModel::getPresence(contact);
    state.presenceNote = FriendModel::getPresenceNote(contact);
    state.devices = deviceEntries(model);
    return state;
}

FriendCore::FriendCore(const std::shared_ptr<tavrel::Friend> &contact, bool isStored, int sourceFlags) {
    // Shared pointers own the object. Without this mark the QML engine may take a parentless
    // object returned from an invokable method as its own and collect it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // With a null contact no model is made and any thread may build the object; such an object is
    // a new contact until its first save, or the snapshot used by undo().
    if (contact) {
        Thread::mustBeInTavrelThread(getClassName());
        m_model = FriendModel::create(contact);
        // Known from the start, so nothing reads a contact without it. Set here rather than
        // through an event queued to the object: moving an object to the GUI thread walks every
        // event posted in this thread, and a search builds thousands of contacts in a row.
        assign(readFields(m_model, isStored, sourceFlags));
    }
}

FriendCore::FriendCore(const Fields &fields, std::shared_ptr<FriendModel> model) : m_model(std::move(model)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    assign(fields);
}

// Either list changing changes "all addresses": announced first, as the receiver connected
// first (a connection of the object to itself, which cost every row object its own list of
// connections) did.
void FriendCore::announceAddressChange() {
    // The list showing this contact as a row is told by a direct call, ahead of the signals, so no
    // signal connection is needed for each row.
    if (auto *observer = rowObserver())
        observer->rowAddressesChanged();
    emit allAddressesChanged();
    emit addressChanged();
}

void FriendCore::announcePhoneNumberChange() {
    if (auto *observer = rowObserver())
        observer->rowAddressesChanged();
    // The numbers are part of getAllAddresses() as well, hence the two signals for one change.
    emit allAddressesChanged();
    emit phoneNumberChanged();
}

void FriendCore::announceStarredChange() {
    if (auto *observer = rowObserver())
        observer->rowStarredChanged();
    emit starredChanged();
}

void FriendCore::setRowObserver(QObject *list, FriendRowObserver *observer) {
    m_rowList = list;
    m_rowObserver = observer;
}

void FriendCore::leaveRowObserver(const QObject *list) {
    // A list may leave after another one has taken over the row; it must not remove the newer
    // list's observer.
    if (m_rowList != list)
        return;
    m_rowList = nullptr;
    m_rowObserver = nullptr;
}

// Fills all fields without a signal, as both callers are constructors and nobody can be connected
// yet. A later change has to go through refreshFields() or the setters, or QML would keep the old
// values.
void FriendCore::assign(const Fields &fields) {
    m_presence = fields.presence;
    m_presenceNote = fields.presenceNote;
    m_givenName = fields.givenName;
    m_familyName = fields.familyName;
    m_fullName = fields.fullName;
    // Kept in lower case beside the full name, "Anna Berg" giving "anna berg"; every place that
    // sets m_fullName on a live object has to renew it too.
    m_sortName = m_fullName.toLower();
    m_organization = fields.organization;
    m_job = fields.job;
    m_starred = fields.starred;
    m_phoneNumbers = fields.phoneNumbers;
    m_addresses = fields.addresses;
    m_devices = fields.devices;
    m_defaultAddress = fields.defaultAddress;
    m_defaultFullAddress = fields.defaultFullAddress;
    m_pictureUri = fields.pictureUri;
    m_isSaved = fields.isSaved;
    m_isStored = fields.isStored;
    m_vcard = fields.vcard;
    m_isLdap = fields.isLdap;
    m_isCardDAV = fields.isCardDAV;
    m_isAppFriend = fields.isAppFriend;
    // Derived from the device entries: three devices of which two are end-to-end encrypted and
    // verified give 2.
    m_verifiedDeviceCount = 0;
    for (const auto &device : m_devices)
        if (device.toMap().value(u"securityLevel"_s).value<TavrelEnums::SecurityLevel>() ==
            TavrelEnums::SecurityLevel::EndToEndEncryptedAndVerified)
            ++m_verifiedDeviceCount;
}

void FriendCore::applyLiveState(const LiveState &state) {
    setPresence(state.presence, state.presenceNote);
    // setDevices() signals without comparing, so an equal list is stopped here and QML does not
    // rebuild it.
    if (state.devices == m_devices)
        return;
    setDevices(state.devices);
    updateVerifiedDevicesCount();
}

// Copies the data that save() needs and nothing that ties the object to others: no model, links,
// self reference or readers, so the copy hears no reports. The star is left out because
// writeIntoModel() does not write it; it has its own request, lSetStarred.
FriendCore::FriendCore(const FriendCore &other)
    : QObject(), AbstractObject(), m_givenName(other.m_givenName), m_familyName(other.m_familyName),
      m_fullName(other.m_fullName), m_sortName(other.m_sortName), m_organization(other.m_organization), m_job(other.m_job),
      m_phoneNumbers(other.m_phoneNumbers), m_addresses(other.m_addresses), m_defaultAddress(other.m_defaultAddress),
      m_defaultFullAddress(other.m_defaultFullAddress), m_pictureUri(other.m_pictureUri), m_isSaved(other.m_isSaved),
      m_isStored(other.m_isStored), m_isLdap(other.m_isLdap), m_isCardDAV(other.m_isCardDAV),
      m_isAppFriend(other.m_isAppFriend) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

FriendCore::~FriendCore() {
    if (m_model)
        emit m_model->removeListener();
    m_modelLink.reset();
    m_coreLink.reset();
    m_model.reset();
}

// The model must not be null. Null addresses are skipped, and the text is the bare URI, without
// display name.
QList<QVariant> FriendCore::addressEntries(const std::shared_ptr<FriendModel> &model) {
    QList<QVariant> entries;
    for (const auto &address : model->getAddresses())
        if (address)
            entries << Utils::createFriendAddressVariant(numberLabel(), friendCoreText(address->asStringUriOnly()));
    return entries;
}

// Unlike addressEntries() this stores the full text of the address, and
// getSecurityLevelForAddress() compares against exactly that. A device without an address stays
// listed with an empty one.
QList<QVariant> FriendCore::deviceEntries(const std::shared_ptr<FriendModel> &model) {
    QList<QVariant> entries;
    for (const auto &device : model->getDevices()) {
        const auto address = device->getAddress();
        entries << Utils::createFriendDeviceVariant(friendCoreText(device->getDisplayName()),
                                                    address ? friendCoreText(address->asString()) : QString(),
                                                    TavrelEnums::fromTavrel(device->getSecurityLevel()));
    }
    return entries;
}

void FriendCore::setSelf(QSharedPointer<FriendCore> me) {
    if (!me)
        return;
    // Weak, since a strong reference to itself would keep the object alive for good.
    m_self = me.toWeakRef();
    if (m_wiredWhenRead && m_readers == 0)
        return;
    // Reached a second time after the first save of a new contact, when there is a model to
    // connect to.
    wire();
}

void FriendCore::addReader() {
    if (!m_wiredWhenRead)
        return;
    Thread::mustBeInMainThread(log().arg(u"addReader"_s));
    // The count goes up even when the wiring exists already, because each reader will be matched
    // by one removeReader(). The first reader alone wires: from 0 to 1 connects, from 1 to 2 does
    // nothing more.
    if (++m_readers > 1 || m_wired || !m_self)
        return;
    wire();
    if (!m_modelLink)
        return;
    // What changed while unwired and was not refreshed (presence, devices, a change racing the
    // wiring): read once more, now that the model's reports reach this object.
    auto link = m_modelLink;
    const auto model = m_model;
    const bool stored = m_isStored;
    link->invokeToModel([this, link, model, stored] {
        const Fields fields = readFields(model, stored, 0);
        const LiveState state = readLiveState(model);
        link->invokeToCore([this, fields, state] {
            // The last reader may have left while the SDK thread was reading; an unwired object is
            // not updated.
            if (!m_wired)
                return;
            if (m_isSaved) // an edit begun meanwhile stays as typed
                refreshFields(fields);
            applyLiveState(state);
        });
    });
}

void FriendCore::removeReader() {
    if (!m_wiredWhenRead)
        return;
    Thread::mustBeInMainThread(log().arg(u"removeReader"_s));
    // A surplus call at 0 is ignored, so the count cannot go negative. With two readers the first
    // departure gives 1 and keeps the wiring, the second gives 0 and undoes it.
    if (m_readers == 0 || --m_readers > 0)
        return;
    unwire();
}

// Connects both threads. Each report is first handled in the SDK thread, where the model may be
// read, and its values then go to the GUI thread, where the fields are set. Without a self
// reference, or with the object on its way out, nothing is connected.
void FriendCore::wire() {
    const QSharedPointer<FriendCore> me = m_self.toStrongRef();
    if (!me)
        return;
    m_wired = true;
    const auto coreModel = CoreModel::getInstance();
    if (!m_model) {
        // A contact not yet in the SDK has no reports to follow; the core link is enough for
        // save() and appendAddress().
        m_coreLink = SafeConnection<FriendCore, CoreModel>::create(me, coreModel);
        return;
    }
    const auto model = m_model;
    auto link = SafeConnection<FriendCore, FriendModel>::create(me, model);
    m_modelLink = link;
    // The table of the model's reports: the SDK-side reading, then the GUI-side step.
    link->connectFromModel(&FriendModel::updated, [this, link, model] {
        // Read here, before the step to the GUI thread, so that step does not touch the model.
        const bool starred = model->getStarred();
        link->invokeToCore([this, starred] {
            refreshStarred(starred);
            emit friendUpdated();
        });
    });
    link->connectFromModel(&FriendModel::removed, [this, link] { link->invokeToCore([this] { announceRemoved(); }); });
    link->connectFromModel(&FriendModel::presenceReceived,
                           [this, link, model](TavrelEnums::Presence presence, const QString &note) {
                               // The devices are read along with the presence, as one report
                               // renews both.
                               const auto devices = deviceEntries(model);
                               link->invokeToCore([this, presence, note, devices] {
                                   setPresence(presence, note);
                                   setDevices(devices);
                                   updateVerifiedDevicesCount();
                               });
                           });
    link->connectFromModel(&FriendModel::pictureUriChanged, [this, link](const QString &uri) {
        // Not setPictureUri(), which would treat the model's own report as an edit and clear the
        // saved mark.
        link->invokeToCore([this, uri] { onPictureUriChanged(uri); });
    });
    link->connectFromModel(&FriendModel::starredChanged, [this, link](bool starred) {
        link->invokeToCore([this, starred] { onStarredChanged(starred); });
    });
    // Names, organization and job go through the setters the editor uses: a value equal to the
    // field ends there, a different one also clears the saved mark.
    link->connectFromModel(&FriendModel::givenNameChanged, [this, link](const QString &name) {
        link->invokeToCore([this, name] { setGivenName(name); });
    });
    link->connectFromModel(&FriendModel::familyNameChanged, [this, link](const QString &name) {
        link->invokeToCore([this, name] { setFamilyName(name); });
    });
    link->connectFromModel(&FriendModel::organizationChanged, [this, link](const QString &organization) {
        link->invokeToCore([this, organization] { setOrganization(organization); });
    });
    link->connectFromModel(&FriendModel::fullNameChanged, [this, link](const QString &name) {
        link->invokeToCore([this, name] { setFullName(name); });
    });
    link->connectFromModel(&FriendModel::jobChanged,
                           [this, link](const QString &job) { link->invokeToCore([this, job] { setJob(job); }); });
    link->connectFromModel(&FriendModel::addressesChanged, [this, link, model] {
        const auto entries = addressEntries(model);
        // Replaces the list as a whole and leaves the saved mark as it is, unlike the edits made
        // by appendAddress() and setAddressAt().
        link->invokeToCore([this, entries] { resetAddresses(entries); });
    });
    link->connectFromModel(&FriendModel::phoneNumbersChanged, [this, link, model] {
        const auto entries = phoneEntries(model->getPhoneNumbers(), false);
        link->invokeToCore([this, entries] { resetPhoneNumbers(entries); });
    });
    link->connectFromModel(&QObject::objectNameChanged, [](const QString &name) {
        qDebug() << "object name changed" << name;
    });
    // A second wiring (after a new contact's first save) replaces the first one's requests.
    QObject::disconnect(this, SIGNAL(lSetStarred(bool)), this, nullptr);
    QObject::disconnect(this, SIGNAL(saved()), this, nullptr);
    // Changing the star is only requested here; m_starred follows when the model reports
    // starredChanged.
    connect(this, &FriendCore::lSetStarred, this,
            [link, model](bool starred) { link->invokeToModel([model, starred] { model->setStarred(starred); }); });

    // An object that began without a model already has this link, and requests under way may hold
    // it, so it is kept.
    if (!m_coreLink)
        m_coreLink = SafeConnection<FriendCore, CoreModel>::create(me, coreModel);
    // Keeps a further wiring from connecting the call watch twice. A wiring without a model
    // returned earlier, so the watch begins with the first model.
    if (!m_watchingCalls) {
        m_watchingCalls = true;
        auto coreLink = m_coreLink;
        // Only a call with this contact changes what is known of its devices.
        m_callsWatch = coreLink->connectFromModel(&CoreModel::callStateChanged,
                                   [this, coreLink, model](const std::shared_ptr<tavrel::Core> &,
                                                           const std::shared_ptr<tavrel::Call> &call,
                                                           tavrel::Call::State state, const std::string &) {
                                       if (!isCallEnd(state) || !call)
                                           return;
                                       const auto contact = model->getFriend();
                                       if (!contact || !contact->hasAddress(call->getRemoteAddress()))
                                           return;
                                       const auto devices = deviceEntries(model);
                                       coreLink->invokeToCore([this, devices] {
                                           setDevices(devices);
                                           updateVerifiedDevicesCount();
                                       });
                                   });
    }
    auto coreLink = m_coreLink;
    // Passes a finished save on as the core model's friendUpdated, emitted in the SDK thread. The
    // contact is fetched only then, as it may be gone by that time.
    connect(this, &FriendCore::saved, this, [coreLink, model] {
        coreLink->invokeToModel([model] {
            if (const auto coreModel = CoreModel::getInstance())
                if (const auto contact = model->getFriend())
                    emit coreModel->friendUpdated(contact);
        });
    });
}

// Takes back what wire() connected, in a state from which wire() can start again. The reader count
// is left to addReader() and removeReader().
void FriendCore::unwire() {
    if (!m_wired)
        return;
    m_wired = false;
    // The reports' lambdas hold the links: once disconnected, the links go with them. A report
    // already posted still runs, guarded by its link's lock.
    if (m_model)
        QObject::disconnect(m_model.get(), nullptr, this, nullptr);
    // By its handle: a disconnection by receiver walks every connection of the core owner, which
    // holds some for each contact model.
    QObject::disconnect(m_callsWatch);
    QObject::disconnect(this, &FriendCore::lSetStarred, this, nullptr);
    QObject::disconnect(this, &FriendCore::saved, this, nullptr);
    // Cleared together with the connection; otherwise the next wire() would skip the call watch
    // and devices would no longer be read at the end of a call.
    m_watchingCalls = false;
    m_modelLink.reset();
    // Without this link appendAddress(), save(), undo() and remove() ask nothing of the SDK
    // thread.
    m_coreLink.reset();
}

// Takes over freshly read fields, signalling only those that differ. The members are set directly
// because the setters would clear the saved mark, although nobody edited anything.
void FriendCore::refreshFields(const Fields &fields) {
    if (fields.givenName != m_givenName) {
        m_givenName = fields.givenName;
        emit givenNameChanged(m_givenName);
    }
    if (fields.familyName != m_familyName) {
        m_familyName = fields.familyName;
        emit familyNameChanged(m_familyName);
    }
    // Full name, phone numbers and default address feed the presentation texts. Their changes are
    // gathered, so a reading that alters all three emits presentationChanged once, after every
    // field is in place.
    bool presentation = false;
    if (fields.fullName != m_fullName) {
        m_fullName = fields.fullName;
        m_sortName = m_fullName.toLower();
        emit fullNameChanged(m_fullName);
        presentation = true;
    }
    if (fields.organization != m_organization) {
        m_organization = fields.organization;
        emit organizationChanged();
    }
    if (fields.job != m_job) {
        m_job = fields.job;
        emit jobChanged();
    }
    if (fields.pictureUri != m_pictureUri) {
        m_pictureUri = fields.pictureUri;
        emit pictureUriChanged();
    }
    refreshStarred(fields.starred);
    if (fields.phoneNumbers != m_phoneNumbers) {
        m_phoneNumbers = fields.phoneNumbers;
        announcePhoneNumberChange();
        presentation = true;
    }
    if (fields.addresses != m_addresses) {
        m_addresses = fields.addresses;
        announceAddressChange();
    }
    if (fields.defaultAddress != m_defaultAddress) {
        m_defaultAddress = fields.defaultAddress;
        emit defaultAddressChanged();
        presentation = true;
    }
    if (fields.defaultFullAddress != m_defaultFullAddress) {
        m_defaultFullAddress = fields.defaultFullAddress;
        emit defaultFullAddressChanged();
    }
    if (!fields.vcard.isEmpty())
        m_vcard = fields.vcard;
    if (presentation)
        emit presentationChanged();
}

// As with the other row changes, the list hears first by direct call, then those connected to
// removed().
void FriendCore::announceRemoved() {
    if (auto *observer = rowObserver())
        observer->rowRemoved(this);
    emit removed(this);
}

// --- Fields

QList<QVariant> FriendCore::getAllAddresses() const {
    // A phone number equal to the user part of an address would be the same line twice, so the
    // address wins. With the numbers 100 and 200 and an address whose user name is 100, the result
    // is 200 followed by the address.
    QList<QVariant> numbers = m_phoneNumbers;
    for (const auto &address : m_addresses) {
        const QString user = Utils::getUsername(entryAddress(address));
        numbers.removeIf([&user](const QVariant &number) { return entryAddress(number) == user; });
    }
    return numbers + m_addresses;
}

QVariant FriendCore::getPhoneNumberAt(int index) const {
    // An index outside the list, negative ones included, gives an invalid QVariant.
    return index >= 0 && index < m_phoneNumbers.size() ? m_phoneNumbers[index] : QVariant();
}

QVariant FriendCore::getAddressAt(int index) const {
    return index >= 0 && index < m_addresses.size() ? m_addresses[index] : QVariant();
}

void FriendCore::setVerifiedDeviceCount(int count) {
    if (count == m_verifiedDeviceCount)
        return;
    m_verifiedDeviceCount = count;
    emit verifiedDevicesChanged();
}

void FriendCore::setGivenName(const QString &name) {
    if (name == m_givenName)
        return;
    // Outer blanks go and inner runs become one space: "  Anna   Maria " is kept as "Anna Maria".
    m_givenName = name.simplified();
    emit givenNameChanged(name);
    // A changed name is an edit, so the contact counts as unsaved until finishSave() or reset().
    setIsSaved(false);
}

void FriendCore::setFamilyName(const QString &name) {
    if (name == m_familyName)
        return;
    m_familyName = name.simplified();
    emit familyNameChanged(name);
    setIsSaved(false);
}

void FriendCore::setFullName(const QString &name) {
    if (name == m_fullName)
        return;
    m_fullName = name.simplified();
    // Renewed with the full name, so sorting does not use the former one.
    m_sortName = m_fullName.toLower();
    emit fullNameChanged(name);
    emit presentationChanged();
    setIsSaved(false);
}

// Worked out anew at each call, nothing is cached. Code that changes the default address, the
// numbers or the full name therefore has to emit presentationChanged, or QML keeps showing the old
// text.
QString FriendCore::getPresentationName() const {
    QStringList numbers;
    for (const auto &entry : m_phoneNumbers)
        numbers << entryAddress(entry);
    return RemotePartyFormatter::presentContact(m_defaultAddress, numbers, m_fullName, Utils::getConfiguredCountryCode())
        .primaryText;
}

QString FriendCore::getPresentationNumber() const {
    QStringList numbers;
    for (const auto &entry : m_phoneNumbers)
        numbers << entryAddress(entry);
    return RemotePartyFormatter::presentContact(m_defaultAddress, numbers, m_fullName, Utils::getConfiguredCountryCode())
        .secondaryText;
}

void FriendCore::setOrganization(const QString &organization) {
    if (organization == m_organization)
        return;
    m_organization = organization;
    emit organizationChanged();
    setIsSaved(false);
}

void FriendCore::setJob(const QString &job) {
    if (job == m_job)
        return;
    m_job = job;
    emit jobChanged();
    setIsSaved(false);
}

void FriendCore::setPictureUri(const QString &uri) {
    if (uri == m_pictureUri)
        return;
    m_pictureUri = uri;
    emit pictureUriChanged();
    setIsSaved(false);
}

// For a value that comes from the model: set without comparing and without clearing the saved
// mark, as setPictureUri() would.
void FriendCore::onPictureUriChanged(const QString &uri) {
    m_pictureUri = uri;
    emit pictureUriChanged();
}

// Does not clear the saved mark; the default address also feeds the presentation texts, hence the
// second signal.
void FriendCore::setDefaultAddress(const QString &address) {
    if (address == m_defaultAddress)
        return;
    m_defaultAddress = address;
    emit defaultAddressChanged();
    emit presentationChanged();
}

void FriendCore::setDefaultFullAddress(const QString &address) {
    if (address == m_defaultFullAddress)
        return;
    m_defaultFullAddress = address;
    emit defaultFullAddressChanged();
}

void FriendCore::setPresenceValue(TavrelEnums::Presence presence) {
    if (presence == m_presence)
        return;
    m_presence = presence;
    emit presenceChanged();
}

void FriendCore::setPresenceNote(const QString &note) {
    if (note == m_presenceNote)
        return;
    m_presenceNote = note;
    emit presenceChanged();
}

QUrl FriendCore::getPresenceIcon() const {
    return Utils::getPresenceIcon(m_presence);
}

QColor FriendCore::getPresenceColor() const {
    return Utils::getPresenceColor(m_presence);
}

QString FriendCore::getPresenceStatus() const {
    return Utils::getPresenceStatus(m_presence);
}

// Sets both values before signalling, so a change of presence and note together emits
// presenceChanged once; the two single setters would emit it twice, the first time with the old
// note.
void FriendCore::setPresence(TavrelEnums::Presence presence, const QString &note) {
    Thread::mustBeInMainThread(log().arg(u"void FriendCore::setPresence(TavrelEnums::Presence, const QString&)"_s));
    bool changed = false;
    if (presence != m_presence) {
        m_presence = presence;
        changed = true;
    }
    if (note != m_presenceNote) {
        m_presenceNote = note;
        changed = true;
    }
    if (changed)
        emit presenceChanged();
}

void FriendCore::setIsSaved(bool saved) {
    if (saved == m_isSaved)
        return;
    m_isSaved = saved;
    // What is saved is also stored, and isStoredChanged goes out first. The reverse does not hold:
    // editing a stored contact clears the saved mark only, and it remains stored.
    if (saved)
        setIsStored(true);
    emit isSavedChanged(saved);
}

void FriendCore::setIsStored(bool stored) {
    if (stored == m_isStored)
        return;
    m_isStored = stored;
    emit isStoredChanged();
}

// For a value read back, which is mostly unchanged: silent when equal, while onStarredChanged()
// announces in either case.
void FriendCore::refreshStarred(bool starred) {
    if (starred == m_starred)
        return;
    m_starred = starred;
    announceStarredChange();
}

void FriendCore::onStarredChanged(bool starred) {
    // Only the star: edits not yet saved stay unsaved, and the editor stays open.
    m_starred = starred;
    announceStarredChange();
}

void FriendCore::resetAddresses(const QList<QVariant> &addresses) {
    m_addresses = addresses;
    announceAddressChange();
}

void FriendCore::resetPhoneNumbers(const QList<QVariant> &numbers) {
    m_phoneNumbers = numbers;
    announcePhoneNumberChange();
    // The numbers feed the presentation texts, so this signal is needed here; resetAddresses()
    // does without, as only the default address counts there.
    emit presentationChanged();
}

// Signals without comparing and leaves the verified count alone, so each caller follows it with
// updateVerifiedDevicesCount().
void FriendCore::setDevices(const QList<QVariant> &devices) {
    m_devices = devices;
    emit devicesChanged();
}

void FriendCore::updateVerifiedDevicesCount() {
    m_verifiedDeviceCount = 0;
    for (const auto &device : m_devices)
        if (device.toMap().value(u"securityLevel"_s).value<TavrelEnums::SecurityLevel>() ==
            TavrelEnums::SecurityLevel::EndToEndEncryptedAndVerified)
            ++m_verifiedDeviceCount;
    // Sent even when the count is unchanged, since the list it was counted from may have another
    // length: one verified device out of one, then out of two.
    emit verifiedDevicesChanged();
}

// The text must match an entry of deviceEntries() exactly, where the address is stored in full
// form; a bare URI need not match. No match gives None, as does an empty device list.
TavrelEnums::SecurityLevel FriendCore::getSecurityLevelForAddress(const QString &address) const {
    for (const auto &device : m_devices) {
        const QVariantMap entry = device.toMap();
        if (entry.value(u"address"_s).toString() == address)
            return entry.value(u"securityLevel"_s).value<TavrelEnums::SecurityLevel>();
    }
    return TavrelEnums::SecurityLevel::None;
}

// --- Address and number edits

void FriendCore::appendAddress(const QString &addr) {
    if (addr.isEmpty() || !m_coreLink)
        return;
    auto link = m_coreLink;
    link->invokeToModel([this, link, addr] {
        // The address is interpreted in the SDK thread and returns as two strings, so no SDK
        // object reaches the GUI thread. Text that cannot be interpreted returns as empty strings.
        const auto address = ToolModel::interpretUrl(addr);
        const QString full = address ? friendCoreText(address->asString()) : QString();
        const QString uri = address ? friendCoreText(address->asStringUriOnly()) : QString();
        link->invokeToCore([this, full, uri] {
            // An empty URI means the text was no address: the user is told and the list stays as
            // it was.
            if (uri.isEmpty()) {
                Utils::showInformationPopup(friendText("information_popup_error_title", "Error"),
                                            friendText("information_popup_invalid_address_message", "Invalid address"),
                                            false);
                return;
            }
            m_addresses << Utils::createFriendAddressVariant(numberLabel(), uri);
            // The first address of a contact becomes its default; with a default present, a
            // further address is merely listed.
            if (m_defaultFullAddress.isEmpty())
                m_defaultFullAddress = full;
            if (m_defaultAddress.isEmpty())
                m_defaultAddress = uri;
            announceAddressChange();
            setIsSaved(false);
        });
    });
}

// Replaces one entry. A bare user name has to be completed by the SDK thread first, so in that
// case the entry changes only after this method has returned; any other text is taken as written
// at once.
void FriendCore::setAddressAt(int index, QString label, QString address) {
    if (index < 0 || index >= m_addresses.size())
        return;
    const QString oldAddress = entryAddress(m_addresses[index]);
    // An empty label means the label was not edited, so the entry keeps its own.
    if (label.isEmpty())
        label = entryLabel(m_addresses[index]);
    if (Utils::isUsername(address)) {
        if (!m_coreLink)
            return;
        auto link = m_coreLink;
        link->invokeToModel([this, link, index, label, address, oldAddress] {
            const auto interpreted = ToolModel::interpretUrl(address);
            const QString completed = interpreted ? friendCoreText(interpreted->asStringUriOnly()) : QString();
            link->invokeToCore([this, index, label, completed, oldAddress] {
                if (completed.isEmpty()) {
                    // Told as an appended address would be: the entry stays as it was.
                    Utils::showInformationPopup(
                        friendText("information_popup_error_title", "Error"),
                        friendText("information_popup_invalid_address_message", "Invalid address"), false);
                    return;
                }
                // The list may have become shorter while the name was being completed: with index
                // 2 and two entries left, the result is dropped. A completed address equal to the
                // old one is no edit.
                if (completed == oldAddress || index >= m_addresses.size())
                    return;
                m_addresses[index] = Utils::createFriendAddressVariant(label, completed);
                announceAddressChange();
                setIsSaved(false);
            });
        });
        return;
    }
    if (address == oldAddress)
        return;
    m_addresses[index] = Utils::createFriendAddressVariant(label, address);
    announceAddressChange();
    setIsSaved(false);
}

void FriendCore::removeAddress(int index) {
    if (index < 0 || index >= m_addresses.size())
        return;
    const QString address = entryAddress(m_addresses[index]);
    // A default that names the removed entry goes with it, so it cannot point outside the list;
    // save() chooses a default among the remaining addresses. An empty default is left alone.
    if (!m_defaultFullAddress.isEmpty() && m_defaultFullAddress == address)
        m_defaultFullAddress.clear();
    if (!m_defaultAddress.isEmpty() && m_defaultAddress == address)
        m_defaultAddress.clear();
    m_addresses.removeAt(index);
    announceAddressChange();
    setIsSaved(false);
}

// Takes the number as written, without interpreting it, so it is in the list when this returns;
// appendAddress() by contrast adds its entry later.
void FriendCore::appendPhoneNumber(const QString &label, const QString &number) {
    m_phoneNumbers << Utils::createFriendAddressVariant(label, number);
    announcePhoneNumberChange();
    emit presentationChanged();
    setIsSaved(false);
}

void FriendCore::setPhoneNumberAt(int index, QString label, const QString &phoneNumber) {
    if (index < 0 || index >= m_phoneNumbers.size())
        return;
    if (entryAddress(m_phoneNumbers[index]) == phoneNumber)
        return;
    // As in setAddressAt(), an empty label keeps the present one.
    if (label.isEmpty())
        label = entryLabel(m_phoneNumbers[index]);
    m_phoneNumbers[index] = Utils::createFriendAddressVariant(label, phoneNumber);
    announcePhoneNumberChange();
    emit presentationChanged();
    setIsSaved(false);
}

void FriendCore::removePhoneNumber(int index) {
    if (index >= 0 && index < m_phoneNumbers.size())
        m_phoneNumbers.removeAt(index);
    announcePhoneNumberChange();
    emit presentationChanged();
    setIsSaved(false);
}

// --- Save, undo, remove

void FriendCore::save() {
    Thread::mustBeInMainThread(getClassName() + u"::save()"_s);
    // The default is settled before the copy is made, because writeIntoModel() hands it to the
    // model as the main address. With the entries A and B and a default found in neither, A
    // becomes the default; with no entries it is emptied.
    if (m_addresses.isEmpty()) {
        m_defaultFullAddress.clear();
        emit defaultFullAddressChanged();
    } else if (std::none_of(m_addresses.begin(), m_addresses.end(),
                            [this](const QVariant &entry) { return entryAddress(entry) == m_defaultFullAddress; })) {
        m_defaultFullAddress = entryAddress(m_addresses.first());
        emit defaultFullAddressChanged();
    }
    if (!m_coreLink)
        return;
    // The copy is what gets written: later edits are not part of this save. Freed with the
    // request, also when the request is dropped because an end is gone.
    QSharedPointer<FriendCore> copy(new FriendCore(*this), &QObject::deleteLater);
    auto link = m_coreLink;
    const auto model = m_model;
    // True if the request was handed to the SDK thread, not that the save succeeded; the outcome
    // comes later as saved() or saveFailed().
    const bool asked = link->invokeToModel([this, link, copy, model] {
        Thread::mustBeInTavrelThread(getClassName() + u"::save()"_s);
        const auto contact = model ? model->getFriend() : nullptr;
        // A model without a contact means the contact was removed while it was being edited;
        // writing would have no target.
        if (model && !contact) {
            link->invokeToCore([this] { emit saveFailed(u"contact_removed"_s, QString()); });
            return;
        }
        // A contact already in a list is written in place. No list can refuse it, so finishSave()
        // gets true.
        if (contact && contact->getFriendList()) {
            copy->writeIntoModel(model);
            const QString vcard = model->getVCardAsString();
            link->invokeToCore([this, vcard] { finishSave(vcard, true); });
            return;
        }
        // A new contact, or one in no list yet (a search suggestion, a refused add).
        saveNewContact(copy.data(), model, link);
    });
    if (!asked) {
        // The core has stopped (the application is quitting): nothing was written.
        qWarning().noquote() << log().arg(u"save failed: the core is not running"_s);
        emit saveFailed(u"contact_not_saved"_s, QString());
    }
}

// Runs in the SDK thread with the copy's data. The checks that can fail come before the first
// write, so a taken address or a missing core leaves the model untouched; after them the copy is
// written, the contact offered to a list and the outcome reported on the GUI thread.
void FriendCore::saveNewContact(FriendCore *copy, std::shared_ptr<FriendModel> model,
                                const QSharedPointer<SafeConnection<FriendCore, CoreModel>> &link) {
    const auto appList = ToolModel::getAppFriendList();
    const auto own = model ? model->getFriend() : nullptr;
    // An address another stored contact holds: nothing is written, the editor is told which.
    for (const auto &entry : copy->m_addresses) {
        const QString text = entryAddress(entry);
        const auto address = ToolModel::interpretUrl(text);
        const auto holder = address && appList ? appList->findFriendByAddress(address) : nullptr;
        // Finding the contact itself is no conflict, and an address that cannot be interpreted has
        // no holder.
        if (holder && holder != own) {
            link->invokeToCore([this, text] { emit saveFailed(u"contact_address_taken"_s, text); });
            return;
        }
    }
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core) {
        link->invokeToCore([this] { emit saveFailed(u"contact_not_saved"_s, QString()); });
        return;
    }
    // The first save of a contact made in the editor creates its SDK object; a save after a
    // refusal finds the model of the earlier attempt and uses it again.
    if (!model)
        model = FriendModel::create(core->createFriend());
    const auto contact = model->getFriend();
    copy->writeIntoModel(model);
    const QString vcard = model->getVCardAsString();
    // The CardDAV list chosen for new contacts comes first, the application's own list when there
    // is none. With neither, the save fails like a refused add.
    auto list = SettingsModel::getCardDAVListForNewFriends();
    if (!list)
        list = appList;
    // addFriend() reports success as 0.
    const bool ok = list && list->addFriend(contact) == 0;
    if (ok) {
        list->updateSubscriptions();
        if (list->getType() == tavrel::FriendList::Type::CardDav)
            list->synchronizeFriendsFromServer();
        emit coreModel->friendCreated(contact);
    } else {
        qWarning().noquote() << log().arg(u"the new contact was refused by its list"_s);
    }
    link->invokeToCore([this, model, vcard, ok] {
        // Kept after a refusal too, so the next save writes to the same SDK contact and does not
        // create a second one.
        m_model = model;
        if (ok)
            if (auto me = m_self.toStrongRef())
                setSelf(me);
        // Comes after setSelf(): the wiring connects saved() to the core model, and finishSave()
        // emits saved(). In the other order the first save would not be passed on.
        finishSave(vcard, ok);
    });
}

// The end of both save paths, on the GUI thread. On success the contact is marked saved, and with
// it stored, before saved() goes out, so its receivers read the new state.
void FriendCore::finishSave(const QString &vcard, bool ok) {
    m_vcard = vcard;
    if (!ok) {
        // Nothing is in a list: the next save adds the contact again.
        setIsSaved(false);
        emit saveFailed(u"contact_not_added"_s, QString());
        return;
    }
    setIsSaved(true);
    emit saved();
}

// Writes every edited field between edit() and done(). It reads this object in the SDK thread, so
// it is called on the copy made by save(), which the GUI thread does not change meanwhile.
void FriendCore::writeIntoModel(const std::shared_ptr<FriendModel> &model) const {
    Thread::mustBeInTavrelThread(u"["_s + getClassName() + u"] void FriendCore::writeIntoModel(std::shared_ptr<FriendModel>) const"_s);
    const auto contact = model ? model->getFriend() : nullptr;
    if (!contact)
        return;
    contact->edit();
    // The name given to the contact is never left blank if any text is at hand. "Anna" and "Berg"
    // give "Anna Berg"; one of them alone stands without a space; with neither, the full name is
    // used, then the organization.
    QString name;
    if (!m_givenName.isEmpty() && !m_familyName.isEmpty())
        name = m_givenName + u" "_s + m_familyName;
    else
        name = m_givenName + m_familyName;
    if (name.isEmpty())
        name = !m_fullName.isEmpty() ? m_fullName : m_organization;
    // The model's name is this derived one, while m_fullName is also written as a field of its own
    // further down.
    model->setName(name);
    std::list<std::shared_ptr<const tavrel::Address>> addresses;
    for (const auto &entry : m_addresses)
        addresses.push_back(tavrel::Factory::get()->createAddress(Utils::appStringToCoreString(entryAddress(entry))));
    model->resetAddresses(addresses);
    model->setAddress(ToolModel::interpretUrl(m_defaultFullAddress));
    std::list<std::shared_ptr<tavrel::FriendPhoneNumber>> numbers;
    for (const auto &entry : m_phoneNumbers)
        numbers.push_back(tavrel::Factory::get()->createFriendPhoneNumber(
            Utils::appStringToCoreString(entryAddress(entry)), Utils::appStringToCoreString(entryLabel(entry))));
    model->resetPhoneNumbers(numbers);
    model->setGivenName(m_givenName);
    model->setFamilyName(m_familyName);
    model->setOrganization(m_organization);
    model->setFullName(m_fullName);
    model->setJob(m_job);
    model->setPictureUri(m_pictureUri);
    contact->done();
    // Emitted after done(), so the handler set up in wire() reads a finished contact when it
    // refreshes the star and emits friendUpdated.
    emit model->updated();
}

// Fills the fields without signals, which suits the snapshot of undo() that nobody else holds yet.
// Presence, devices, star and full name are not read, and reset() uses only the last of these.
void FriendCore::writeFromModel(const std::shared_ptr<FriendModel> &model) {
    Thread::mustBeInTavrelThread(u"["_s + getClassName() + u"] void FriendCore::writeFromModel(std::shared_ptr<FriendModel>)"_s);
    m_addresses = addressEntries(model);
    m_defaultAddress = model->getDefaultAddress();
    m_defaultFullAddress = model->getDefaultFullAddress();
    m_phoneNumbers = phoneEntries(model->getPhoneNumbers(), true);
    m_givenName = model->getGivenName();
    m_familyName = model->getFamilyName();
    m_organization = model->getOrganization();
    m_job = model->getJob();
    m_pictureUri = model->getPictureUri();
}

// Takes over another object's editable fields through the setters, so QML hears of the changes.
void FriendCore::reset(const FriendCore &other) {
    resetAddresses(other.m_addresses);
    resetPhoneNumbers(other.m_phoneNumbers);
    setDefaultAddress(other.m_defaultAddress);
    setDefaultFullAddress(other.m_defaultFullAddress);
    setGivenName(other.m_givenName);
    setFamilyName(other.m_familyName);
    setOrganization(other.m_organization);
    setFullName(other.m_fullName);
    setJob(other.m_job);
    setPictureUri(other.m_pictureUri);
    // Has to come last: the setters above clear the saved mark for any field that differs. Without
    // a model there is nothing saved to return to, so the contact stays unsaved.
    setIsSaved(m_model != nullptr);
}

// Reads the contact back from the model and drops the edits. A new contact has no model, so its
// fields stay as typed.
void FriendCore::undo() {
    if (!m_model || !m_coreLink)
        return;
    auto link = m_coreLink;
    const auto model = m_model;
    link->invokeToModel([this, link, model] {
        // Built here, filled from the model, then read once on the GUI thread.
        QSharedPointer<FriendCore> snapshot(new FriendCore(nullptr, false, 0), &QObject::deleteLater);
        // Done while the snapshot still belongs to the SDK thread, as writeFromModel() requires;
        // only afterwards does it move to the GUI thread.
        snapshot->writeFromModel(model);
        // The full name is not read back: the snapshot takes the current one on the GUI side.
        if (QCoreApplication *app = QCoreApplication::instance())
            snapshot->moveToThread(app->thread());
        link->invokeToCore([this, snapshot] {
            // Makes the full names equal, so setFullName() inside reset() finds no change and
            // leaves the current one.
            snapshot->m_fullName = m_fullName;
            reset(*snapshot);
        });
    });
}

void FriendCore::remove() {
    if (!m_model || !m_coreLink)
        return;
    const auto model = m_model;
    // Nothing changes on this side yet: the object is told through the model's removed report,
    // which leads to announceRemoved(). The request holds the model, so it stays alive until it
    // has run.
    m_coreLink->invokeToModel([model] { model->remove(); });
}
