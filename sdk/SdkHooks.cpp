/*
 * Holds one process-wide hooks pointer and the default answers a hooks object inherits for
 * whatever it does not override. install() swaps the pointer and installed() reads it, both
 * atomically and without taking ownership. The defaults force no failure, ignore notifications and
 * plant nothing.
 */
#include "sdk/SdkHooks.h"

#include <atomic>

namespace tavrel {

namespace {
std::atomic<SdkHooks *> s_hooks{nullptr};
}

SdkHooks::~SdkHooks() {
    SdkHooks *self = this;
    // Clears the pointer only if it still names this object: with A installed and then B,
    // destroying A leaves B in place. On a mismatch the call overwrites its first argument, hence
    // the local copy.
    s_hooks.compare_exchange_strong(self, nullptr);
}

SdkHooks *SdkHooks::installed() {
    return s_hooks.load();
}

void SdkHooks::install(SdkHooks *hooks) {
    s_hooks.store(hooks);
}

void SdkHooks::coreMade(const std::shared_ptr<Core> &) {}

bool SdkHooks::failCoreStart(const Core &) {
    return false;
}

bool SdkHooks::failAddAccount(const Core &) {
    return false;
}

bool SdkHooks::keepRemovedCallLog(const Core &) {
    return false;
}

bool SdkHooks::failSetParams(const Account &) {
    return false;
}

bool SdkHooks::failConfigSync(const Config &) {
    return false;
}

bool SdkHooks::configReadonly(const Config &) {
    return false;
}

void SdkHooks::contactSearchStarted(const Core &) {}

void SdkHooks::authenticationAborted(const Core &, const std::string &, const std::string &) {}

void SdkHooks::pluginsReloaded(const Core &) {}

std::list<std::shared_ptr<Friend>> SdkHooks::directoryContacts(const Core &) {
    return {};
}

std::list<std::shared_ptr<const Address>> SdkHooks::directoryAddresses(const Core &) {
    return {};
}

std::list<std::string> SdkHooks::directoryPhoneNumbers(const Core &) {
    return {};
}

std::list<std::shared_ptr<ConferenceInfo>> SdkHooks::storedMeetings(const Core &) {
    return {};
}

void SdkHooks::meetingDeleted(const Core &, const std::shared_ptr<const ConferenceInfo> &) {
}

bool SdkHooks::x3dhAvailable(const Core &) {
    return false;
}

std::vector<std::string> SdkHooks::matroskaModuleFolders() {
    return {};
}

} // namespace tavrel
