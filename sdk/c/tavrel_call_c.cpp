// The flat C interface of calls: each handle is the address of the tavrel:: object it stands for.
#include "sdk/c/tavrel_call_c.h"

#include "sdk/Core.h"

using namespace tavrel;

namespace {
// The text kept alive for the const char * getters.
thread_local std::string tCallText;

const char *keptCallText(const std::string &s) {
    tCallText = s;
    return tCallText.empty() ? nullptr : tCallText.c_str();
}
} // namespace

extern "C" {

void tavrel_call_params_add_custom_header(TavrelCallParams *params, const char *name, const char *value) {
    if (!params || !name)
        return;
    reinterpret_cast<CallParams *>(params)->addCustomHeader(name, value ? value : "");
}

const char *tavrel_call_params_get_custom_header(const TavrelCallParams *params, const char *name) {
    if (!params || !name)
        return nullptr;
    return keptCallText(reinterpret_cast<const CallParams *>(params)->getCustomHeader(name));
}

void tavrel_call_params_set_privacy(TavrelCallParams *params, unsigned int privacy) {
    if (params)
        reinterpret_cast<CallParams *>(params)->setPrivacy(privacy);
}

unsigned int tavrel_call_params_get_privacy(const TavrelCallParams *params) {
    return params ? reinterpret_cast<const CallParams *>(params)->getPrivacy() : 0;
}

const TavrelAddress *tavrel_call_get_remote_address(const TavrelCall *call) {
    if (!call)
        return nullptr;
    return toC(reinterpret_cast<const Call *>(call)->getRemoteAddress().get());
}

TavrelCallLog *tavrel_call_get_call_log(const TavrelCall *call) {
    if (!call)
        return nullptr;
    return toC(reinterpret_cast<const Call *>(call)->getCallLog().get());
}

const TavrelCallParams *tavrel_call_get_remote_params(TavrelCall *call) {
    if (!call)
        return nullptr;
    return toC(reinterpret_cast<Call *>(call)->getRemoteParams().get());
}

TavrelCore *tavrel_call_get_core(const TavrelCall *call) {
    if (!call)
        return nullptr;
    return toC(reinterpret_cast<const Call *>(call)->getCore().get());
}

const TavrelAddress *tavrel_call_log_get_remote_address(const TavrelCallLog *log) {
    if (!log)
        return nullptr;
    return toC(reinterpret_cast<const CallLog *>(log)->getRemoteAddress().get());
}

const char *tavrel_call_log_get_call_id(const TavrelCallLog *log) {
    if (!log)
        return nullptr;
    return keptCallText(reinterpret_cast<const CallLog *>(log)->getCallId());
}

const char *tavrel_core_get_capture_device(TavrelCore *core) {
    if (!core)
        return nullptr;
    return keptCallText(reinterpret_cast<Core *>(core)->getCaptureDevice());
}

} // extern "C"
