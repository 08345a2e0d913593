// The seam through which a test-support library forces failures into the SDK, watches what it
// did and plants answers beside the SDK's own; any thread (an installed hooks object locks).
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class Account;
class Address;
class Config;
class ConferenceInfo;
class Core;
class Friend;

// Every method's default is what the SDK does on its own, which is all the program ever sees:
// it installs no hooks. The shipped classes keep no state for these questions; whoever
// installs hooks keeps it, per object.
class SdkHooks {
public:
    virtual ~SdkHooks();

    // The installed hooks, null when none (the program).
    static SdkHooks *installed();
    // Installs hooks (null removes them). The object must outlive its installation.
    static void install(SdkHooks *hooks);

    // A core the factory just made.
    virtual void coreMade(const std::shared_ptr<Core> &core);

    // Fault points: true makes the operation fail as it would on a failure of its own.
    virtual bool failCoreStart(const Core &core);
    virtual bool failAddAccount(const Core &core);
    virtual bool failSetParams(const Account &account);
    virtual bool failConfigSync(const Config &config);
    // True makes removeCallLog keep the log, as a history store that fails would.
    virtual bool keepRemovedCallLog(const Core &core);
    virtual bool configReadonly(const Config &config);

    // What the SDK did.
    virtual void contactSearchStarted(const Core &core);
    virtual void authenticationAborted(const Core &core, const std::string &username,
                                       const std::string &authorizationServer);
    virtual void pluginsReloaded(const Core &core);

    // Answers a test plants beside the SDK's own: directory results added to the contact
    // search's, meetings beside the stored ones, and whether end-to-end chat keys are available
    // (the engines carry none). Empty or false without hooks.
    virtual std::list<std::shared_ptr<Friend>> directoryContacts(const Core &core);
    virtual std::list<std::shared_ptr<const Address>> directoryAddresses(const Core &core);
    virtual std::list<std::string> directoryPhoneNumbers(const Core &core);
    virtual std::list<std::shared_ptr<ConferenceInfo>> storedMeetings(const Core &core);
    // A stored meeting was deleted: the record itself, or one with its address.
    virtual void meetingDeleted(const Core &core, const std::shared_ptr<const ConferenceInfo> &info);
    virtual bool x3dhAvailable(const Core &core);

    // The folders the Matroska module is looked for in, in place of the SDK's own (see
    // MatroskaModule); empty for those.
    virtual std::vector<std::string> matroskaModuleFolders();
};

} // namespace tavrel
