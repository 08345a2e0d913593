// Starring and unstarring a number on the SDK's contacts, creating a minimal starred contact when none carries it; SDK thread.
#pragma once

#include "sdk/Core.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A number is a favourite when a starred contact carries it; the application keeps no list
// of its own. Numbers are compared through FavoriteNumber.
namespace FavoriteStar {

// What a new contact must hold.
struct ContactDraft {
    QString name;
    QStringList numbers;
    QString address; // SIP address to route calls to; may be empty
    bool starred = false;
};

struct BuiltContact {
    // Null unless the contact was built with everything the draft asks.
    std::shared_ptr<tavrel::Friend> sdkContact;
    // How it was built, for the log.
    QString note;
    bool fromVcard = false;
};

enum class StarStatus {
    StarredExisting = 0, // the first contact carrying the number was starred
    Unstarred = 1,       // every contact carrying it was unstarred, possibly none
    CreatedContact = 2,  // a new starred contact was made
    NotANumber = 3,      // no canonical key; nothing asked of the contact book
    Failed = 4,          // a contact-book operation failed
};

struct StarResult {
    StarStatus status = StarStatus::NotANumber;
    QString contactId;     // the first contact concerned; empty when none
    QStringList changedIds; // contacts whose star was set or cleared, or the created one
};

struct FavoriteResult {
    StarStatus status = StarStatus::NotANumber;
    QString contactId;
    QStringList changedIds;
    bool starredAfter = false; // read back after the change
};

// The contact book as the rules see it; ids are issued by the implementation.
class ContactBookPort {
public:
    virtual ~ContactBookPort() = default;
    virtual QStringList findByNumber(const QString &number, const QString &countryIso) const = 0;
    virtual QStringList starredNumbers() const = 0;
    virtual bool setStarred(const QString &id, bool starred) = 0;
    // The id of a new starred contact with the name, the one number and the address (when not
    // empty); empty on failure.
    virtual QString createMinimal(const QString &name, const QString &number, const QString &address) = 0;
};

// Over the SDK's friend lists. An id is "friend:" and the contact handle's address in
// hexadecimal; it means something only to the port that issued it, while it lives.
class SdkContactBookPort : public ContactBookPort {
public:
    using ListFactory = std::function<std::shared_ptr<tavrel::FriendList>()>;
    // Adds a contact to a list; 0 is OK (tavrel::FriendList::Status).
    using AddFriend = std::function<int(const std::shared_ptr<tavrel::FriendList> &, const std::shared_ptr<tavrel::Friend> &)>;

    // listFactory gives the list new contacts go to; excluded is a contact whose numbers do
    // not count as starred; an empty addFriend uses the list's own add.
    SdkContactBookPort(std::shared_ptr<tavrel::Core> core, ListFactory listFactory,
                       std::shared_ptr<tavrel::Friend> excluded = nullptr, AddFriend addFriend = {});

    QStringList findByNumber(const QString &number, const QString &countryIso) const override;
    QStringList starredNumbers() const override;
    bool setStarred(const QString &id, bool starred) override;
    QString createMinimal(const QString &name, const QString &number, const QString &address) override;

    std::shared_ptr<tavrel::Friend> contact(const QString &id) const;
    // Issues (and remembers) the contact's id.
    QString idOf(const std::shared_ptr<tavrel::Friend> &contact) const;

private:
    std::shared_ptr<tavrel::Core> m_core;
    ListFactory m_listFactory;
    std::shared_ptr<tavrel::Friend> m_excluded;
    AddFriend m_addFriend;
    mutable QHash<QString, std::shared_ptr<tavrel::Friend>> m_contacts;
};

bool isStarredKey(const QStringList &keys, const QString &key);
// The distinct non-empty canonical keys of the numbers, in their order.
QStringList starredKeys(const QStringList &numbers, const QString &countryIso);
bool isStarredNumber(const ContactBookPort &port, const QString &number, const QString &countryIso);
StarResult starNumber(ContactBookPort &port, const QString &number, bool star, const QString &countryIso);
// starNumber, then whether the number counts as starred afterwards, read afresh.
FavoriteResult setFavorite(ContactBookPort &port, const QString &number, bool star, const QString &countryIso);
// Builds the contact through the setters; when the SDK did not keep everything, again from
// vCard text. sdkContact stays null unless one of the two holds the whole draft.
BuiltContact buildContact(const std::shared_ptr<tavrel::Core> &core, const ContactDraft &draft);

// A text as a vCard value: CR dropped, LF as a blank, "\", "," and ";" escaped.
QString vcardText(const QString &text);
// What the contact lacks of the draft, in a fixed order ("friend", "vCard", "FN", "TEL ...",
// "star", "address").
QStringList missingFrom(const std::shared_ptr<tavrel::Friend> &contact, const ContactDraft &draft);
// Sets the address the core makes of the text (no international prefix applied), cleaned.
void setRoutingAddress(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Friend> &contact,
                       const QString &address);

} // namespace FavoriteStar
