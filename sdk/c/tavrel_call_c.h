/* The flat C interface of calls, call parameters and call logs over the tavrel:: objects; SDK thread.
 * Same rules as tavrel_c.h: const char * getters give a text valid until the next such call in
 * the thread; handles are the objects' addresses. */
#pragma once

#include "sdk/c/tavrel_c.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _TavrelCall TavrelCall;
typedef struct _TavrelCallParams TavrelCallParams;
typedef struct _TavrelCallLog TavrelCallLog;

/* Adds a header to the INVITE the parameters are used for. NULL parameters or name: nothing. */
void tavrel_call_params_add_custom_header(TavrelCallParams *params, const char *name, const char *value);
/* The first header of the name (any case), or NULL. */
const char *tavrel_call_params_get_custom_header(const TavrelCallParams *params, const char *name);
/* The privacy mask (RFC 3323 flags: 1 user, 2 header, 4 session, 8 id, 16 critical). */
void tavrel_call_params_set_privacy(TavrelCallParams *params, unsigned int privacy);
unsigned int tavrel_call_params_get_privacy(const TavrelCallParams *params);

const TavrelAddress *tavrel_call_get_remote_address(const TavrelCall *call);
TavrelCallLog *tavrel_call_get_call_log(const TavrelCall *call);
const TavrelCallParams *tavrel_call_get_remote_params(TavrelCall *call);
TavrelCore *tavrel_call_get_core(const TavrelCall *call);

const TavrelAddress *tavrel_call_log_get_remote_address(const TavrelCallLog *log);
const char *tavrel_call_log_get_call_id(const TavrelCallLog *log);

/* The id of the capture card in use, or NULL. */
const char *tavrel_core_get_capture_device(TavrelCore *core);

#ifdef __cplusplus
}

namespace tavrel {
class Call;
class CallLog;
class CallParams;
inline TavrelCall *toC(Call *o) { return reinterpret_cast<TavrelCall *>(o); }
inline TavrelCallParams *toC(CallParams *o) { return reinterpret_cast<TavrelCallParams *>(o); }
inline const TavrelCallParams *toC(const CallParams *o) { return reinterpret_cast<const TavrelCallParams *>(o); }
inline TavrelCallLog *toC(CallLog *o) { return reinterpret_cast<TavrelCallLog *>(o); }
} // namespace tavrel
#endif
