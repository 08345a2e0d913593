// The test-control side of the SDK's hooks: forced failures, counters and stand-in sources, kept
// per object; any thread (one lock).
#pragma once

#include "sdk/SdkHooks.h"

#include <functional>
#include <map>
#include <mutex>

namespace tavrel {

class Object;

// Installed at start-up by any program that links it, for the rest of the process. State is kept per object, by a weak
// reference: an object's marks end with it and never pass to a later object at its address.
class TestHooks : public SdkHooks {
public:
    static TestHooks &instance();

    struct Marks {
        bool failStart = false;
        bool failNextAddAccount = false;
        bool failNextSetParams = false;
        bool failSync = false;
        bool readonly = false;
        bool keepRemovedCallLogs = false;
        bool x3dhAvailable = false;
        int contactSearches = 0;
        int pluginReloads = 0;
        std::list<std::string> abortedAuthentications;
        std::list<std::shared_ptr<Friend>> directoryContacts;
        std::list<std::shared_ptr<const Address>> directoryAddresses;
        std::list<std::string> directoryPhoneNumbers;
        std::list<std::shared_ptr<ConferenceInfo>> storedMeetings;
    };
    // Changes the object's marks under the lock.
    void update(const std::shared_ptr<const Object> &object, const std::function<void(Marks &)> &change);
    // A copy of the object's marks (the defaults when it has none).
    Marks marks(const std::shared_ptr<const Object> &object);
    // The next core the factory makes fails to start.
    void failNextCoreStart();

    void coreMade(const std::shared_ptr<Core> &core) override;
    bool failCoreStart(const Core &core) override;
    bool failAddAccount(const Core &core) override;
    bool failSetParams(const Account &account) override;
    bool failConfigSync(const Config &config) override;
    bool keepRemovedCallLog(const Core &core) override;
    bool configReadonly(const Config &config) override;
    void contactSearchStarted(const Core &core) override;
    void authenticationAborted(const Core &core, const std::string &username,
                               const std::string &authorizationServer) override;
    void pluginsReloaded(const Core &core) override;
    std::list<std::shared_ptr<Friend>> directoryContacts(const Core &core) override;
    std::list<std::shared_ptr<const Address>> directoryAddresses(const Core &core) override;
    std::list<std::string> directoryPhoneNumbers(const Core &core) override;
    std::list<std::shared_ptr<ConferenceInfo>> storedMeetings(const Core &core) override;
    void meetingDeleted(const Core &core, const std::shared_ptr<const ConferenceInfo> &info) override;
    bool x3dhAvailable(const Core &core) override;
    // The Matroska module is looked for in these folders only, from the first Matroska file on
    // (set it before that: the module is looked for once a process).
    void setMatroskaModuleFolders(std::vector<std::string> folders);
    std::vector<std::string> matroskaModuleFolders() override;

private:
    TestHooks();
    struct Entry {
        std::weak_ptr<const Object> owner;
        Marks marks;
    };
    // The live entry of the object under the lock, made when missing; null for an object no
    // shared pointer owns (nothing to keep marks for).
    Marks *find(const Object &object, bool make);
    void prune();
    std::mutex m_mutex;
    std::map<const Object *, Entry> m_entries;
    bool m_failNextCoreStart = false;
    std::vector<std::string> m_matroskaModuleFolders;
};

} // namespace tavrel
