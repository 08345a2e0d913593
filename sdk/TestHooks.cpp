/*
 * Answers the SDK's hook calls from test settings and records what the SDK reports, in one
 * process-wide object. Settings go through update into an object's marks; the hook overrides read
 * them later, or add counts and texts that marks hands back as a copy. Callers of find and prune
 * must already hold m_mutex. Hooks that only ask leave an unknown object without an entry, while
 * those that count or log create one.
 */
#include "sdk/TestHooks.h"

#include "sdk/Account.h"
#include "sdk/Config.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "sdk/Friend.h"

#include <utility>

namespace tavrel {

TestHooks::TestHooks() = default;

namespace {
// Installed as the program starts, not at the first test-control call: what the SDK does
// before that (a contact search, an aborted authentication) is counted too.
const bool s_installed = (TestHooks::instance(), true);
} // namespace

TestHooks &TestHooks::instance() {
    static TestHooks *hooks = [] {
        // Never destroyed: cores made by static objects may still ask at exit.
        auto *made = new TestHooks;
        SdkHooks::install(made);
        return made;
    }();
    return *hooks;
}

void TestHooks::prune() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.owner.expired())
            it = m_entries.erase(it);
        else
            ++it;
    }
}

TestHooks::Marks *TestHooks::find(const Object &object, bool make) {
    // Pruning comes before the lookup: a new object may sit at a dead one's address, and the stale
    // entry would otherwise match and hand over the old marks.
    prune();
    if (const auto it = m_entries.find(&object); it != m_entries.end())
        return &it->second.marks;
    if (!make)
        return nullptr;
    const std::weak_ptr<const Object> owner = object.weak_from_this();
    // The next prune would drop an entry with an expired owner. An object still in its constructor
    // ends here too.
    if (owner.expired())
        return nullptr;
    // Inserting other entries leaves this node in place, but a later prune may erase it, so the
    // pointer is good only under the current lock.
    return &(m_entries[&object] = Entry{owner, Marks()}).marks;
}

void TestHooks::update(const std::shared_ptr<const Object> &object, const std::function<void(Marks &)> &change) {
    if (!object)
        return;
    std::lock_guard lock(m_mutex);
    // The callback runs with the non-recursive mutex held, so it must not call the locking methods
    // of this class.
    if (Marks *marks = find(*object, true))
        change(*marks);
}

TestHooks::Marks TestHooks::marks(const std::shared_ptr<const Object> &object) {
    if (!object)
        return {};
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(*object, false);
    return marks ? *marks : Marks();
}

void TestHooks::failNextCoreStart() {
    std::lock_guard lock(m_mutex);
    // A flag, not a count: two calls before the next core is made still mark only one core.
    m_failNextCoreStart = true;
}

void TestHooks::coreMade(const std::shared_ptr<Core> &core) {
    std::lock_guard lock(m_mutex);
    if (!core || !m_failNextCoreStart)
        return;
    // Cleared as it moves to this core: of two cores made after one request, the first gets
    // failStart and the second does not.
    m_failNextCoreStart = false;
    if (Marks *marks = find(*core, true))
        marks->failStart = true;
}

bool TestHooks::failCoreStart(const Core &core) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(core, false);
    // Read without a reset, so the answer stays true until update clears the mark.
    return marks && marks->failStart;
}

bool TestHooks::failAddAccount(const Core &core) {
    std::lock_guard lock(m_mutex);
    Marks *marks = find(core, false);
    // Answers true once per request: exchange returns the old value and leaves false, so of two
    // attempts after one request only the first fails.
    return marks && std::exchange(marks->failNextAddAccount, false);
}

bool TestHooks::keepRemovedCallLog(const Core &core) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(core, false);
    return marks && marks->keepRemovedCallLogs;
}

bool TestHooks::failSetParams(const Account &account) {
    std::lock_guard lock(m_mutex);
    Marks *marks = find(account, false);
    return marks && std::exchange(marks->failNextSetParams, false);
}

bool TestHooks::failConfigSync(const Config &config) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(config, false);
    return marks && marks->failSync;
}

bool TestHooks::configReadonly(const Config &config) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(config, false);
    return marks && marks->readonly;
}

void TestHooks::contactSearchStarted(const Core &core) {
    std::lock_guard lock(m_mutex);
    if (Marks *marks = find(core, true))
        ++marks->contactSearches;
}

void TestHooks::authenticationAborted(const Core &core, const std::string &username,
                                      const std::string &authorizationServer) {
    std::lock_guard lock(m_mutex);
    // Joined with one blank, in order of arrival: "alice" and "server" are kept as "alice server".
    if (Marks *marks = find(core, true))
        marks->abortedAuthentications.push_back(username + " " + authorizationServer);
}

void TestHooks::pluginsReloaded(const Core &core) {
    std::lock_guard lock(m_mutex);
    if (Marks *marks = find(core, true))
        ++marks->pluginReloads;
}

std::list<std::shared_ptr<Friend>> TestHooks::directoryContacts(const Core &core) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(core, false);
    return marks ? marks->directoryContacts : std::list<std::shared_ptr<Friend>>();
}

std::list<std::shared_ptr<const Address>> TestHooks::directoryAddresses(const Core &core) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(core, false);
    return marks ? marks->directoryAddresses : std::list<std::shared_ptr<const Address>>();
}

std::list<std::string> TestHooks::directoryPhoneNumbers(const Core &core) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(core, false);
    return marks ? marks->directoryPhoneNumbers : std::list<std::string>();
}

void TestHooks::meetingDeleted(const Core &core, const std::shared_ptr<const ConferenceInfo> &info) {
    std::lock_guard lock(m_mutex);
    Marks *marks = find(core, false);
    if (!marks)
        return;
    const auto uri = info->getUri();
    marks->storedMeetings.remove_if([&](const std::shared_ptr<ConferenceInfo> &stored) {
        // The same object matches, or an equal address. When either address is null only identity
        // counts, so two meetings without a URI are not taken for each other.
        return stored == info || (uri && stored->getUri() && stored->getUri()->weakEqual(uri));
    });
}

std::list<std::shared_ptr<ConferenceInfo>> TestHooks::storedMeetings(const Core &core) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(core, false);
    return marks ? marks->storedMeetings : std::list<std::shared_ptr<ConferenceInfo>>();
}

bool TestHooks::x3dhAvailable(const Core &core) {
    std::lock_guard lock(m_mutex);
    const Marks *marks = find(core, false);
    return marks && marks->x3dhAvailable;
}

void TestHooks::setMatroskaModuleFolders(std::vector<std::string> folders) {
    std::lock_guard lock(m_mutex);
    m_matroskaModuleFolders = std::move(folders);
}

std::vector<std::string> TestHooks::matroskaModuleFolders() {
    std::lock_guard lock(m_mutex);
    // Returned by value: a reference would be read after the lock is gone.
    return m_matroskaModuleFolders;
}

} // namespace tavrel
