// A list of contacts.
#include "sdk/FriendList.h"

#include "sdk/Core.h"
#include "sdk/dav/CardDavSync.h"

#include <algorithm>

namespace tavrel {

// Keeps contacts in the order they were added, with an address index beside them, and carries
// local changes of a CardDAV list to its server. An edit marks itself as waiting; a posted job or
// an explicit request then starts a CardDavSync, whose outcome returns through another posted job
// that applies it and tells the listeners. m_applyingRemote must be set while server data is
// written into contacts, or that data would be marked for upload again. The list, its contacts,
// the core and the running sync are tied together by weak pointers in the callbacks, so each job
// checks that its target still exists.
std::shared_ptr<FriendList> FriendList::create() {
    return std::shared_ptr<FriendList>(new FriendList());
}

void FriendList::setDisplayName(const std::string &name) {
    // An unchanged value returns early, so the change callback, which makes the core write its
    // contacts, runs for real changes only.
    if (name == m_displayName)
        return;
    m_displayName = name;
    contentChanged();
}

void FriendList::setUri(const std::string &uri) {
    if (uri == m_uri)
        return;
    m_uri = uri;
    contentChanged();
}

std::shared_ptr<Friend> FriendList::findFriendByPhoneNumber(const std::string &number) const {
    // Without this check an empty search would find the first contact that has an empty number.
    if (number.empty())
        return nullptr;
    for (const auto &contact : m_friends) {
        for (const auto &own : contact->getPhoneNumbers()) {
            if (own == number)
                return contact;
        }
    }
    return nullptr;
}

void FriendList::addListener(const std::shared_ptr<FriendListListener> &listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void FriendList::removeListener(const std::shared_ptr<FriendListListener> &listener) {
    m_listeners.remove(listener);
}

void FriendList::notifySync(SyncStatus status, const std::string &message) {
    // Holding a strong reference keeps the list alive to the end of the loop, even if a listener
    // drops the last other one.
    const auto self = selfAs<FriendList>();
    // The loop walks a copy because a listener may add or remove listeners while it is called. The
    // look-up in the live list then skips one that was removed earlier in the same round; one
    // added during the round first hears the next event.
    for (const auto &listener : std::list(m_listeners)) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->onSyncStatusChanged(self, status, message);
    }
}

void FriendList::synchronizeFriendsFromServer() {
    const auto core = m_core.lock();
    if (!core || !m_post)
        return;
    std::weak_ptr<FriendList> weak = selfAs<FriendList>();
    m_post([weak] {
        if (const auto self = weak.lock())
            self->notifySync(SyncStatus::Started, "Synchronization started");
    });
    // The list owns the sync and the sync is given this function, so a strong core pointer here
    // would keep the core alive for as long as the sync.
    std::weak_ptr<Core> weakCore = core;
    auto credentials = [weakCore](const std::string &realm) -> std::shared_ptr<const AuthInfo> {
        const auto owner = weakCore.lock();
        return owner ? owner->credentialForRealm(realm) : nullptr;
    };
    auto sync = std::make_shared<CardDavSync>(weak, core->getUserAgent(), std::move(credentials), nullptr);
    // The finished callback is handed to the sync itself; a strong pointer in it would make the
    // sync own itself.
    std::weak_ptr<CardDavSync> weakSync = sync;
    // The outcome is applied and told from iterate(), as every SDK event; the sync object goes
    // there too, never from inside its own callback.
    auto post = m_post;
    sync->setFinished([weak, weakSync, post](bool success, const std::string &message) {
        post([weak, weakSync, success, message] {
            const auto self = weak.lock();
            const auto running = weakSync.lock();
            // If run A has finished but a new request has put B in m_sync before this job runs, A
            // no longer matches and its outcome is dropped without a word to the listeners.
            if (!self || !running || self->m_sync != running)
                return; // replaced by a later request
            // Called after a failure too, whereas apply() needs success. Both come before the
            // check of the waiting changes below, which must see what they settled.
            running->applyWritten();
            if (success)
                running->apply();
            // Cleared before the listeners are told: one of them may request a new synchronisation
            // at once, and a later reset would throw that one away. The job of postPush() also
            // starts nothing while m_sync is set.
            self->m_sync.reset();
            self->notifySync(success ? SyncStatus::Successful : SyncStatus::Failure, message);
            // Changes made while it ran are written by one more (never after a failure, which
            // would only meet the same refusal again).
            if (success && (!self->pendingUploads().empty() || !self->m_pendingDeletions.empty()))
                self->postPush();
        });
    });
    m_sync = sync;
    sync->start();
}

void FriendList::setType(Type type) {
    if (type == m_type)
        return;
    m_type = type;
    contentChanged();
}

int FriendList::addFriend(const std::shared_ptr<Friend> &contact) {
    if (!contact || std::find(m_friends.begin(), m_friends.end(), contact) != m_friends.end())
        return -1;
    m_friends.push_back(contact);
    m_byAddress.add(contact);
    // The contact refers back to its lists weakly, since the list already owns the contact and two
    // strong pointers would keep both alive for good.
    contact->m_lists.push_back(selfAs<FriendList>());
    if (!m_applyingRemote && m_core.lock() && writesToServer())
        markUpload(contact);
    contentChanged();
    return 0;
}

void FriendList::friendChanged(const std::shared_ptr<Friend> &contact) {
    if (contact && !m_applyingRemote && m_core.lock() && writesToServer()) {
        markUpload(contact);
        postPush();
    }
    contentChanged();
}

// Leaves at most one entry per contact: the older one is removed, along with those of contacts
// that no longer exist, and the new one goes to the end with a higher mark.
void FriendList::markUpload(const std::shared_ptr<Friend> &contact) {
    m_pendingUploads.remove_if([&contact](const auto &entry) {
        const auto held = entry.first.lock();
        return !held || held == contact;
    });
    m_pendingUploads.emplace_back(contact, ++m_lastUploadMark);
}

unsigned int FriendList::uploadMark(const std::shared_ptr<Friend> &contact) const {
    for (const auto &[weak, mark] : m_pendingUploads)
        if (weak.lock() == contact)
            return mark;
    // Marks start at 1, because the counter is raised before its first use, so 0 is free to mean
    // that nothing waits.
    return 0;
}

// Any number of edits before the next iterate() share one job through m_pushPosted. When a
// synchronisation is already running, the job leaves the changes waiting and the end of a
// successful run posts another push.
void FriendList::postPush() {
    if (m_pushPosted || !m_post)
        return;
    m_pushPosted = true;
    std::weak_ptr<FriendList> weak = selfAs<FriendList>();
    m_post([weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->m_pushPosted = false;
        // A synchronisation asked for meanwhile writes the change already.
        if (!self->m_sync && (!self->pendingUploads().empty() || !self->m_pendingDeletions.empty()))
            self->synchronizeFriendsFromServer();
    });
}

std::list<std::shared_ptr<Friend>> FriendList::pendingUploads() const {
    std::list<std::shared_ptr<Friend>> out;
    // Contacts that were destroyed or have left the list are passed over here, though their
    // entries may stay in m_pendingUploads until a later clean-up.
    for (const auto &entry : m_pendingUploads)
        if (const auto contact = entry.first.lock(); contact && contact->isInFriendList(selfAs<const FriendList>()))
            out.push_back(contact);
    return out;
}

void FriendList::uploadDone(const std::shared_ptr<Friend> &contact, unsigned int mark, const std::string &href,
                            const std::string &etag) {
    // Only the change that was written is settled. If a contact was sent with mark 4 and edited
    // meanwhile, its entry now has mark 5, so uploadDone() with 4 leaves it waiting.
    m_pendingUploads.remove_if([&contact, mark](const auto &entry) {
        const auto held = entry.first.lock();
        return !held || (held == contact && entry.second == mark);
    });
    // Should setRemoteCard() report a change back to the list, this flag keeps friendChanged()
    // from marking it as a new upload.
    m_applyingRemote = true;
    contact->setRemoteCard(href, etag);
    m_applyingRemote = false;
}

void FriendList::deletionDone(const std::string &href) {
    m_pendingDeletions.remove_if([&href](const PendingDeletion &deletion) { return deletion.href == href; });
}

int FriendList::removeFriend(const std::shared_ptr<Friend> &contact) {
    auto it = std::find(m_friends.begin(), m_friends.end(), contact);
    if (!contact || it == m_friends.end())
        return -1;
    m_friends.erase(it);
    m_byAddress.remove(contact.get());
    contact->m_lists.remove_if([this](const std::weak_ptr<FriendList> &weak) {
        const auto list = weak.lock();
        return !list || list.get() == this;
    });
    // A contact without an href has no card to delete. The href and entity tag are stored by
    // value, so the deletion can still be sent after the contact itself is gone.
    if (!m_applyingRemote && m_core.lock() && writesToServer() && !contact->getRemoteHref().empty())
        m_pendingDeletions.push_back({contact->getRemoteHref(), contact->getRemoteEtag()});
    contentChanged();
    // A contact that left is no longer followed, unless another contact has its address.
    if (const auto core = m_core.lock())
        core->updatePresenceSubscriptions();
    return 0;
}

std::shared_ptr<Friend> FriendList::findFriendByAddress(const std::shared_ptr<const Address> &address) const {
    return address ? m_byAddress.find(*address) : nullptr;
}

void FriendList::friendAddressesChanged(const std::shared_ptr<Friend> &contact) {
    m_byAddress.update(contact);
}

void FriendList::updateSubscriptions() {
    if (!m_subscriptions)
        return;
    // Counted before the core is looked up, so the number also grows for a list that no core
    // holds.
    ++m_subscriptionUpdates;
    if (const auto core = m_core.lock())
        core->updatePresenceSubscriptions();
}

void FriendList::enableSubscriptions(bool enable) {
    if (enable == m_subscriptions)
        return;
    m_subscriptions = enable;
    if (const auto core = m_core.lock())
        core->updatePresenceSubscriptions();
}

void FriendList::contentChanged() {
    if (m_onChanged)
        m_onChanged();
}

} // namespace tavrel
