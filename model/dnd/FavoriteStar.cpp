/*
 * Stars and unstars numbers through a ContactBookPort, and implements that port over the SDK's
 * friend lists. setFavorite runs starNumber, which finds the contacts carrying the number and
 * changes their stars or asks the port for a new contact, and then reads the starred numbers back.
 * createMinimal builds the new contact with buildContact, adds it to a list and checks it again
 * with missingFrom, undoing the addition if something is lacking. The port remembers the contacts
 * it issued ids for, so later calls can find them by id.
 */
#include "FavoriteStar.h"

#include "FavoriteNumber.h"
#include "FavoriteSnapshot.h"
#include "tool/number/RemotePartyFormatter.h"

#include "sdk/Factory.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace FavoriteStar {

namespace {
QString textOfSdk(const std::string &text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The summary of a build step for the note: "no friend", "missing ..." or "complete".
QString buildSummary(const std::shared_ptr<tavrel::Friend> &contact, const QStringList &missing) {
    if (!contact)
        return u"no friend"_s;
    return missing.isEmpty() ? u"complete"_s : u"missing "_s + missing.join(u", "_s);
}

// Compares handles, not contents: another contact with the same name and numbers does not count as
// membership.
bool listHolds(const std::shared_ptr<tavrel::FriendList> &list, const std::shared_ptr<tavrel::Friend> &contact) {
    for (const auto &member : list->getFriends()) {
        if (member == contact)
            return true;
    }
    return false;
}
} // namespace

// Goes through the keys one by one because sameKey accepts more than equal text: 02079460958
// matches a stored +442079460958, which a plain contains would miss.
bool isStarredKey(const QStringList &keys, const QString &key) {
    for (const QString &candidate : keys) {
        if (FavoriteNumber::sameKey(key, candidate))
            return true;
    }
    return false;
}

QStringList starredKeys(const QStringList &numbers, const QString &countryIso) {
    QStringList keys;
    for (const QString &number : numbers) {
        const QString key = FavoriteNumber::canonicalKey(number, countryIso);
        // Only identical keys are merged; a national and an international key of one line both
        // stay in the list.
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    }
    return keys;
}

bool isStarredNumber(const ContactBookPort &port, const QString &number, const QString &countryIso) {
    const QString key = FavoriteNumber::canonicalKey(number, countryIso);
    if (key.isEmpty())
        return false;
    // The starred numbers come from the port each time, not from the cached snapshot, so
    // setFavorite sees the change it has just made.
    return isStarredKey(starredKeys(port.starredNumbers(), countryIso), key);
}

StarResult starNumber(ContactBookPort &port, const QString &number, bool star, const QString &countryIso) {
    StarResult result;
    // Leaves with the default status, NotANumber, before the port is asked. A non-empty key also
    // means non-empty dial digits, which the creation further down relies on.
    if (FavoriteNumber::canonicalKey(number, countryIso).isEmpty())
        return result;
    const QStringList ids = port.findByNumber(number, countryIso);
    if (!star) {
        // Every contact carrying the number loses its star; a failure does not stop the rest.
        result.status = StarStatus::Unstarred;
        // With no contact found the result stays Unstarred with empty ids. One failure makes the
        // whole result Failed, yet changedIds still names the contacts that did change.
        for (const QString &id : ids) {
            if (result.contactId.isEmpty())
                result.contactId = id;
            if (port.setStarred(id, false))
                result.changedIds << id;
            else
                result.status = StarStatus::Failed;
        }
        return result;
    }
    if (!ids.isEmpty()) {
        // Only the first contact found is starred.
        result.contactId = ids.first();
        if (port.setStarred(ids.first(), true)) {
            result.status = StarStatus::StarredExisting;
            result.changedIds << ids.first();
        } else {
            result.status = StarStatus::Failed;
        }
        return result;
    }
    const QString digits = FavoriteNumber::dialDigits(number);
    const QString name = RemotePartyFormatter::presentParty(digits, QString(), QString(), QString(), countryIso).primaryText;
    // Only a text with a host part is passed on as routing address; for a plain number the address
    // is empty, and missingFrom then asks for none.
    const QString address = RemotePartyFormatter::hostPart(number).isEmpty() ? QString() : number.trimmed();
    const QString id = port.createMinimal(name, digits, address);
    result.contactId = id;
    if (id.isEmpty()) {
        result.status = StarStatus::Failed;
    } else {
        result.status = StarStatus::CreatedContact;
        result.changedIds << id;
    }
    return result;
}

FavoriteResult setFavorite(ContactBookPort &port, const QString &number, bool star, const QString &countryIso) {
    const StarResult changed = starNumber(port, number, star, countryIso);
    FavoriteResult result;
    result.status = changed.status;
    result.contactId = changed.contactId;
    result.changedIds = changed.changedIds;
    // Read back in every case: after a partial failure the caller shows the real state.
    result.starredAfter = isStarredNumber(port, number, countryIso);
    return result;
}

QString vcardText(const QString &text) {
    QString out = text;
    out.remove(u'\r');
    out.replace(u'\n', u' ');
    // The backslash is escaped before the others. Done last, it would double the backslashes added
    // for commas and semicolons, and a,b would end as a\\,b instead of a\,b.
    out.replace(u"\\"_s, u"\\\\"_s);
    out.replace(u","_s, u"\\,"_s);
    out.replace(u";"_s, u"\\;"_s);
    return out;
}

QStringList missingFrom(const std::shared_ptr<tavrel::Friend> &contact, const ContactDraft &draft) {
    if (!contact)
        return {u"friend"_s};
    QStringList missing;
    if (!contact->getVcard())
        missing << u"vCard"_s;
    if (textOfSdk(contact->getName()) != draft.name)
        missing << u"FN"_s;
    QStringList held;
    for (const auto &number : contact->getPhoneNumbers())
        held << textOfSdk(number);
    qsizetype found = 0;
    // Numbers are compared as exact text, so one the SDK gives back in another spelling counts as
    // missing. A draft of two with only one kept reads "TEL 1 of 2 (read back 1)".
    for (const QString &number : draft.numbers) {
        if (held.contains(number))
            ++found;
    }
    if (found != draft.numbers.size())
        missing << u"TEL %1 of %2 (read back %3)"_s.arg(found).arg(draft.numbers.size()).arg(held.size());
    if (contact->getStarred() != draft.starred)
        missing << u"star"_s;
    // Only the presence of an address is tested, not its text. A draft address that
    // setRoutingAddress could not interpret shows up here, since that function reports nothing
    // itself.
    if (!draft.address.isEmpty() && contact->getAddresses().empty())
        missing << u"address"_s;
    return missing;
}

void setRoutingAddress(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Friend> &contact,
                       const QString &address) {
    if (address.isEmpty() || !core || !contact)
        return;
    const auto interpreted = core->interpretUrl(address.toStdString(), false);
    if (!interpreted)
        return;
    interpreted->clean();
    contact->setAddress(interpreted);
}

BuiltContact buildContact(const std::shared_ptr<tavrel::Core> &core, const ContactDraft &draft) {
    BuiltContact built;
    if (!core || draft.name.isEmpty()) {
        built.note = u"no core or no name"_s;
        return built;
    }
    const std::string name = draft.name.toStdString();
    auto contact = core->createFriend();
    if (contact) {
        contact->edit();
        contact->createVcard(name);
        contact->setName(name);
        for (const QString &number : draft.numbers)
            contact->addPhoneNumberWithLabel(tavrel::Factory::get()->createFriendPhoneNumber(number.toStdString(), ""));
        setRoutingAddress(core, contact, draft.address);
        contact->setStarred(draft.starred);
        contact->done();
    }
    // The contact is judged by what it gives back, because the setters' outcome is not checked
    // above: a value that did not take turns up here and leads to the vCard attempt.
    QStringList missing = missingFrom(contact, draft);
    built.note = u"setters: "_s + buildSummary(contact, missing);
    if (!core->vcardSupported())
        built.note += u" (vCard support not built in)"_s;
    if (contact && missing.isEmpty()) {
        built.sdkContact = contact;
        return built;
    }
    // The setters did not give the whole contact: the SDK's vCard reader is the second way.
    QString text = u"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:"_s + vcardText(draft.name) + u"\r\n"_s;
    for (const QString &number : draft.numbers)
        text += u"TEL:"_s + vcardText(number) + u"\r\n"_s;
    text += u"END:VCARD\r\n"_s;
    // The new contact replaces the first one, which was not added to any list here. The text
    // carries only the name and the numbers, so address and star are set again.
    contact = core->createFriendFromVcard(core->createVcardFromText(text.toStdString()));
    if (contact) {
        contact->edit();
        setRoutingAddress(core, contact, draft.address);
        contact->setStarred(draft.starred);
        contact->done();
    }
    missing = missingFrom(contact, draft);
    built.note += u"; vCard text: "_s + buildSummary(contact, missing);
    if (contact && missing.isEmpty()) {
        built.sdkContact = contact;
        built.fromVcard = true;
    }
    return built;
}

SdkContactBookPort::SdkContactBookPort(std::shared_ptr<tavrel::Core> core, ListFactory listFactory,
                                       std::shared_ptr<tavrel::Friend> excluded, AddFriend addFriend)
    : m_core(std::move(core)), m_listFactory(std::move(listFactory)), m_excluded(std::move(excluded)),
      m_addFriend(std::move(addFriend)) {}

QString SdkContactBookPort::idOf(const std::shared_ptr<tavrel::Friend> &contact) const {
    const QString id = u"friend:"_s + QString::number(reinterpret_cast<quintptr>(contact.get()), 16);
    // Holding the contact keeps it alive as long as the port, so its memory address, and with it
    // the id, cannot pass to another contact meanwhile. Asking again for the same contact gives
    // the same id.
    m_contacts.insert(id, contact);
    return id;
}

std::shared_ptr<tavrel::Friend> SdkContactBookPort::contact(const QString &id) const {
    return m_contacts.value(id);
}

QStringList SdkContactBookPort::findByNumber(const QString &number, const QString &countryIso) const {
    QStringList ids;
    if (!m_core)
        return ids;
    for (const auto &list : m_core->getFriendsLists()) {
        for (const auto &candidate : list->getFriends()) {
            if (!candidate)
                continue;
            // Phone numbers are tried first, and addresses only while none has matched. The
            // assignment inside the condition below keeps the outcome for the steps after the
            // loop.
            bool carries = false;
            for (const auto &phone : candidate->getPhoneNumbers()) {
                if ((carries = FavoriteNumber::sameNumber(textOfSdk(phone), number, countryIso)))
                    break;
            }
            for (const auto &address : candidate->getAddresses()) {
                if (carries)
                    break;
                carries = address && FavoriteNumber::sameNumber(textOfSdk(address->asStringUriOnly()), number, countryIso);
            }
            if (!carries)
                continue;
            const QString id = idOf(candidate);
            // A contact found in several lists gets the same id each time and is returned once.
            if (!ids.contains(id))
                ids << id;
        }
    }
    return ids;
}

QStringList SdkContactBookPort::starredNumbers() const {
    return Dnd::favoriteNumbersOf(m_core, m_excluded);
}

bool SdkContactBookPort::setStarred(const QString &id, bool starred) {
    const auto target = contact(id);
    if (!target)
        return false;
    target->setStarred(starred);
    return true;
}

QString SdkContactBookPort::createMinimal(const QString &name, const QString &number, const QString &address) {
    if (!m_core || number.isEmpty() || !m_listFactory)
        return {};
    const auto list = m_listFactory();
    if (!list)
        return {};
    const ContactDraft draft{name, {number}, address, true};
    const BuiltContact built = buildContact(m_core, draft);
    // A contact that lacks part of the draft stops here, before the list is touched, so there is
    // nothing to undo.
    if (!built.sdkContact) {
        qWarning().noquote() << u"[Favorites] minimal contact not saved, the SDK did not keep it: "_s + built.note;
        return {};
    }
    if (built.fromVcard)
        qInfo().noquote() << u"[Favorites] minimal contact built from vCard text: "_s + built.note;
    const int status = m_addFriend ? m_addFriend(list, built.sdkContact) : list->addFriend(built.sdkContact);
    if (status != int(tavrel::FriendList::Status::OK)) {
        qWarning().noquote() << u"[Favorites] minimal contact not saved, addFriend status %1"_s.arg(status);
        return {};
    }
    // Read the list again: the contact counts only as the SDK keeps it.
    const bool found = listHolds(list, built.sdkContact);
    const QStringList missing = found ? missingFrom(built.sdkContact, draft) : QStringList{u"list membership"_s};
    // Subscriptions are refreshed only for a contact that passed the second check; the non-empty
    // id is what tells starNumber of success.
    if (missing.isEmpty()) {
        list->updateSubscriptions();
        return idOf(built.sdkContact);
    }
    // Nothing half-made stays behind: the star goes first, then the contact itself.
    built.sdkContact->setStarred(false);
    // A contact the list does not hold needs no removal. Otherwise membership is read again after
    // removing it, so the log tells a removal that worked from one that left the contact behind.
    QString rollback = u"not needed"_s;
    if (found) {
        list->removeFriend(built.sdkContact);
        rollback = listHolds(list, built.sdkContact) ? u"residual contact"_s : u"verified"_s;
    }
    qWarning().noquote() << u"[Favorites] minimal contact failed post-add validation; missing %1 rollback %2"_s.arg(
        missing.join(u", "_s), rollback);
    return {};
}

} // namespace FavoriteStar
