/*
 * Stores contact lists in an in-memory SQLite database and treats the file on disk as a complete
 * image of it. open() takes the image in and adds missing tables, load() builds lists and contacts
 * from the rows, and save() rewrites all rows in one transaction before the new image goes to the
 * file. An empty m_path means memory only: open() clears it when it cannot use the file, and
 * save() then leaves the disk alone.
 */
#include "sdk/FriendStore.h"

#include "sdk/FileLayer.h"
#include "sdk/LoggingService.h"
#include "sdk/SqliteImage.h"

#include <sqlite3.h>

#include <cstring>
#include <map>

namespace tavrel {

namespace {
// Run at every open, on new and loaded databases alike. IF NOT EXISTS leaves a table that is
// already there untouched, so a column added to one of these definitions would be missing from
// older files, and the statements naming it would fail to prepare. New data therefore belongs in a
// new table.
const char *kFriendSchema =
    "CREATE TABLE IF NOT EXISTS friend_list ("
    " id INTEGER PRIMARY KEY, display_name TEXT NOT NULL, type INTEGER NOT NULL, subscriptions INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS friend ("
    " id INTEGER PRIMARY KEY, list_id INTEGER NOT NULL, name TEXT NOT NULL, vcard INTEGER NOT NULL,"
    " full_name TEXT NOT NULL, starred INTEGER NOT NULL, photo TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS friend_address ("
    " friend_id INTEGER NOT NULL, position INTEGER NOT NULL, uri TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS friend_phone ("
    " friend_id INTEGER NOT NULL, position INTEGER NOT NULL, number TEXT NOT NULL, label TEXT NOT NULL);"
    // A table of its own, so a file written before it existed is read as it is.
    "CREATE TABLE IF NOT EXISTS friend_card ("
    " friend_id INTEGER PRIMARY KEY, given_name TEXT NOT NULL, family_name TEXT NOT NULL,"
    " organization TEXT NOT NULL, job_title TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS friend_list_uri (list_id INTEGER PRIMARY KEY, uri TEXT NOT NULL);"
    // Where an address book's server keeps the card of a contact, and the card's entity tag.
    "CREATE TABLE IF NOT EXISTS friend_remote ("
    " friend_id INTEGER PRIMARY KEY, href TEXT NOT NULL, etag TEXT NOT NULL);";

// Owns one prepared statement for the length of a scope. If the SQL cannot be prepared the handle
// stays null, which the bool conversion reports and sqlite3_finalize accepts. Use it in place
// rather than copying it, as the destructor finalizes the handle.
struct FriendStatement {
    sqlite3_stmt *handle = nullptr;
    FriendStatement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~FriendStatement() { sqlite3_finalize(handle); }
    explicit operator bool() const { return handle != nullptr; }
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes. Callers pass temporaries such
    // as the result of getName(), which are gone before run() executes the statement.
    void text(int i, const std::string &v) { sqlite3_bind_text(handle, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT); }
    // For statements that return no rows, as a row would count as failure. The reset makes the
    // statement ready for its next use but keeps the bound values, so callers bind every parameter
    // again for each row.
    bool run() {
        const bool done = sqlite3_step(handle) == SQLITE_DONE;
        sqlite3_reset(handle);
        return done;
    }
};

std::string friendColumnText(sqlite3_stmt *s, int column) {
    const auto *value = sqlite3_column_text(s, column);
    // A NULL column, or a failed conversion, gives a null pointer, from which a std::string must
    // not be built.
    return value ? reinterpret_cast<const char *>(value) : std::string();
}

void friendStoreLog(LogLevel level, const std::string &message) {
    LoggingService::get()->write("tavrel", level, message);
}

} // namespace

std::unique_ptr<FriendStore> FriendStore::open(const std::string &path) {
    // A whole-file write the last run was killed in left its temporary: the file itself is whole.
    FileLayer::removeLeftoverTemporary(path);
    std::unique_ptr<FriendStore> store(new FriendStore());
    if (sqlite3_open_v2(":memory:", &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return nullptr;
    store->m_path = path;
    auto files = FileLayer::instance();
    // A file we cannot take in stays as it is, and nothing is written to it from now on.
    auto refuse = [&store, &path](const char *why) {
        friendStoreLog(LogLevel::Error, std::string("Contacts file ") + why + ", file kept and contacts kept in memory: " + path);
        // With the path cleared, save() stops before its file write, which is what protects the
        // kept file. The database is replaced as well, because a load that failed may have left
        // something in it. The result tells whether the empty replacement could be opened.
        store->m_path.clear();
        sqlite3_close(store->m_db);
        store->m_db = nullptr;
        return sqlite3_open_v2(":memory:", &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    };
    // A path with no file yet is not an error: the store starts empty and the first successful
    // save() creates the file.
    if (!path.empty() && files->exists(path)) {
        const auto content = files->read(path);
        if (!content) {
            if (!refuse("unreadable"))
                return nullptr;
        } else if (!SqliteImage::load(store->m_db, *content) && !refuse("damaged")) {
            return nullptr;
        }
    }
    // An image may load and still reject the schema. It is then refused like a damaged one and the
    // schema runs again on the empty replacement; null is returned only when that fails too.
    if (!store->exec(kFriendSchema) && (!refuse("of another schema") || !store->exec(kFriendSchema)))
        return nullptr;
    return store;
}

FriendStore::~FriendStore() {
    // sqlite3_close refuses to close a connection that still has statements. Those of load() and
    // save() are locals, finalized before either returns, and new code must not keep one longer
    // than the store.
    sqlite3_close(m_db);
}

bool FriendStore::exec(const char *sql) const {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::list<FriendStore::StoredList> FriendStore::load() const {
    std::list<StoredList> lists;
    std::map<int64_t, StoredList *> listById;
    FriendStatement listRows(m_db, "SELECT id, display_name, type, subscriptions FROM friend_list ORDER BY id");
    while (listRows && sqlite3_step(listRows.handle) == SQLITE_ROW) {
        StoredList list;
        list.displayName = friendColumnText(listRows.handle, 1);
        list.type = FriendList::Type(sqlite3_column_int(listRows.handle, 2));
        list.subscriptions = sqlite3_column_int(listRows.handle, 3) != 0;
        lists.push_back(std::move(list));
        // The map points into the std::list, whose elements do not move as it grows. A vector
        // would leave these pointers dangling at the next push_back.
        listById[sqlite3_column_int64(listRows.handle, 0)] = &lists.back();
    }
    FriendStatement uriRows(m_db, "SELECT list_id, uri FROM friend_list_uri");
    while (uriRows && sqlite3_step(uriRows.handle) == SQLITE_ROW) {
        const auto list = listById.find(sqlite3_column_int64(uriRows.handle, 0));
        if (list != listById.end())
            list->second->uri = friendColumnText(uriRows.handle, 1);
    }
    FriendStatement friendRows(m_db, "SELECT id, list_id, name, vcard, full_name, starred, photo FROM friend ORDER BY id");
    FriendStatement addressRows(m_db, "SELECT uri FROM friend_address WHERE friend_id = ?1 ORDER BY position");
    FriendStatement phoneRows(m_db, "SELECT number, label FROM friend_phone WHERE friend_id = ?1 ORDER BY position");
    FriendStatement cardRows(m_db, "SELECT given_name, family_name, organization, job_title FROM friend_card"
                                   " WHERE friend_id = ?1");
    FriendStatement remoteRows(m_db, "SELECT href, etag FROM friend_remote WHERE friend_id = ?1");
    // All five statements are needed. If one could not be prepared, the lists come back without
    // contacts instead of with partly filled ones.
    while (friendRows && addressRows && phoneRows && cardRows && remoteRows &&
           sqlite3_step(friendRows.handle) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(friendRows.handle, 0);
        const auto list = listById.find(sqlite3_column_int64(friendRows.handle, 1));
        // A contact whose list row is missing has nowhere to go and is skipped.
        if (list == listById.end())
            continue;
        // Built before it is in any list: nothing is written back while the file is read.
        auto contact = Friend::create();
        contact->setName(friendColumnText(friendRows.handle, 2));
        contact->setStarred(sqlite3_column_int(friendRows.handle, 5) != 0);
        contact->setPhoto(friendColumnText(friendRows.handle, 6));
        sqlite3_bind_int64(addressRows.handle, 1, id);
        while (sqlite3_step(addressRows.handle) == SQLITE_ROW)
            contact->addAddress(Address::parse(friendColumnText(addressRows.handle, 0)));
        // The statement is used again for the next contact. Without the reset SQLite would refuse
        // the new binding, and the query would keep the previous contact's id.
        sqlite3_reset(addressRows.handle);
        sqlite3_bind_int64(phoneRows.handle, 1, id);
        while (sqlite3_step(phoneRows.handle) == SQLITE_ROW)
            contact->addPhoneNumberWithLabel(FriendPhoneNumber::create(friendColumnText(phoneRows.handle, 0),
                                                                       friendColumnText(phoneRows.handle, 1)));
        sqlite3_reset(phoneRows.handle);
        sqlite3_bind_int64(remoteRows.handle, 1, id);
        if (sqlite3_step(remoteRows.handle) == SQLITE_ROW)
            contact->setRemoteCard(friendColumnText(remoteRows.handle, 0), friendColumnText(remoteRows.handle, 1));
        sqlite3_reset(remoteRows.handle);
        // The vcard column is only a flag telling whether the contact had a card, so a contact
        // without one does not come back with an empty one.
        if (sqlite3_column_int(friendRows.handle, 3) != 0) {
            auto vcard = Vcard::create();
            vcard->setFullName(friendColumnText(friendRows.handle, 4));
            // The card's numbers and photo have no columns of their own; they are filled from the
            // contact, which is why its phone rows are read first.
            for (const auto &number : contact->getPhoneNumbers())
                vcard->addPhoneNumber(number);
            vcard->setPhoto(contact->getPhoto());
            sqlite3_bind_int64(cardRows.handle, 1, id);
            // A contact stored before friend_card existed has no row here and keeps a card with
            // only the full name, numbers and photo.
            if (sqlite3_step(cardRows.handle) == SQLITE_ROW) {
                vcard->setGivenName(friendColumnText(cardRows.handle, 0));
                vcard->setFamilyName(friendColumnText(cardRows.handle, 1));
                vcard->setOrganization(friendColumnText(cardRows.handle, 2));
                vcard->setJobTitle(friendColumnText(cardRows.handle, 3));
            }
            sqlite3_reset(cardRows.handle);
            // Attached last, once the card is complete.
            contact->setVcard(vcard);
        }
        list->second->friends.push_back(std::move(contact));
    }
    return lists;
}

bool FriendStore::save(const std::list<std::shared_ptr<FriendList>> &lists) {
    if (!exec("BEGIN"))
        return false;
    // Every save starts from empty tables, so removed contacts need no tracking. The deletion is
    // inside the transaction, and a later failure brings the old rows back through ROLLBACK.
    bool ok = exec("DELETE FROM friend_list; DELETE FROM friend; DELETE FROM friend_address; DELETE FROM friend_phone;"
                   " DELETE FROM friend_card; DELETE FROM friend_list_uri; DELETE FROM friend_remote;");
    FriendStatement addList(m_db, "INSERT INTO friend_list (id, display_name, type, subscriptions) VALUES (?1, ?2, ?3, ?4)");
    FriendStatement addFriend(m_db, "INSERT INTO friend (id, list_id, name, vcard, full_name, starred, photo)"
                                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    FriendStatement addAddress(m_db, "INSERT INTO friend_address (friend_id, position, uri) VALUES (?1, ?2, ?3)");
    FriendStatement addPhone(m_db, "INSERT INTO friend_phone (friend_id, position, number, label) VALUES (?1, ?2, ?3, ?4)");
    FriendStatement addCard(m_db, "INSERT INTO friend_card (friend_id, given_name, family_name, organization, job_title)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5)");
    FriendStatement addUri(m_db, "INSERT INTO friend_list_uri (list_id, uri) VALUES (?1, ?2)");
    FriendStatement addRemote(m_db, "INSERT INTO friend_remote (friend_id, href, etag) VALUES (?1, ?2, ?3)");
    // A statement that failed to prepare ends the save here, before anything is bound to a null
    // handle.
    ok = ok && addList && addFriend && addAddress && addPhone && addCard && addUri && addRemote;
    int64_t listId = 0, friendId = 0;
    for (const auto &list : lists) {
        if (!ok)
            break;
        // Directory results are not kept. The skip comes before the id is raised, so a default
        // list, a directory cache and a CardDAV list are stored as lists 1 and 2.
        if (!list || list->getType() == FriendList::Type::DirectoryCache)
            continue;
        sqlite3_bind_int64(addList.handle, 1, ++listId);
        addList.text(2, list->getDisplayName());
        sqlite3_bind_int(addList.handle, 3, int(list->getType()));
        sqlite3_bind_int(addList.handle, 4, list->subscriptionsEnabled() ? 1 : 0);
        ok = addList.run();
        if (ok && !list->getUri().empty()) {
            sqlite3_bind_int64(addUri.handle, 1, listId);
            addUri.text(2, list->getUri());
            ok = addUri.run();
        }
        for (const auto &contact : list->getFriends()) {
            if (!ok)
                break;
            const auto vcard = contact->getVcard();
            // Ids are given out anew by each save and run on across lists: two lists of two
            // contacts get 1, 2 and 3, 4. Ordering by id in load() thus restores the order of the
            // contacts. A contact held by two lists is written twice and comes back as two
            // separate objects.
            sqlite3_bind_int64(addFriend.handle, 1, ++friendId);
            sqlite3_bind_int64(addFriend.handle, 2, listId);
            addFriend.text(3, contact->getName());
            sqlite3_bind_int(addFriend.handle, 4, vcard ? 1 : 0);
            addFriend.text(5, vcard ? vcard->getFullName() : std::string());
            sqlite3_bind_int(addFriend.handle, 6, contact->getStarred() ? 1 : 0);
            addFriend.text(7, contact->getPhoto());
            ok = addFriend.run();
            if (ok && vcard) {
                sqlite3_bind_int64(addCard.handle, 1, friendId);
                addCard.text(2, vcard->getGivenName());
                addCard.text(3, vcard->getFamilyName());
                addCard.text(4, vcard->getOrganization());
                addCard.text(5, vcard->getJobTitle());
                ok = addCard.run();
            }
            // Only contacts with a card on the server get a row; for the others load() finds none
            // and leaves the href and entity tag unset.
            if (ok && !contact->getRemoteHref().empty()) {
                sqlite3_bind_int64(addRemote.handle, 1, friendId);
                addRemote.text(2, contact->getRemoteHref());
                addRemote.text(3, contact->getRemoteEtag());
                ok = addRemote.run();
            }
            int position = 0;
            for (const auto &address : contact->getAddresses()) {
                sqlite3_bind_int64(addAddress.handle, 1, friendId);
                sqlite3_bind_int(addAddress.handle, 2, position++);
                addAddress.text(3, address->asString());
                // Testing ok first keeps an earlier failure from being overwritten by a later
                // insert that works. The positions 0, 1, 2 preserve the order of the addresses.
                ok = ok && addAddress.run();
            }
            position = 0;
            for (const auto &number : contact->getPhoneNumbersWithLabel()) {
                sqlite3_bind_int64(addPhone.handle, 1, friendId);
                sqlite3_bind_int(addPhone.handle, 2, position++);
                addPhone.text(3, number->getPhoneNumber());
                addPhone.text(4, number->getLabel());
                ok = ok && addPhone.run();
            }
        }
    }
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail, so both
    // cases end in ROLLBACK.
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    // In memory-only mode the commit is all there is to do, so this counts as success.
    if (m_path.empty())
        return true;
    // Taken after the commit, so the image holds finished data only. If the image or the file
    // write fails, the result is false although the database in memory already has the new rows;
    // the next save() writes everything again.
    const auto image = SqliteImage::save(m_db);
    if (!image)
        return false;
    if (FileLayer::instance()->write(m_path, *image))
        return true;
    friendStoreLog(LogLevel::Warning, "Contacts could not be written to their file: " + m_path);
    return false;
}

} // namespace tavrel
