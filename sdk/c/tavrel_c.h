/* The SDK's flat C interface over the tavrel:: objects: opaque handles, strings owned by the
 * caller only where stated, released with vxkt_free; SDK thread (the log handler: any thread). */
#pragma once

#include <stdarg.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _TavrelCore TavrelCore;
typedef struct _TavrelConfig TavrelConfig;
typedef struct _TavrelAccount TavrelAccount;
typedef struct _TavrelAccountParams TavrelAccountParams;
typedef struct _TavrelAddress TavrelAddress;

typedef enum _VxktLogLevel {
    VXKT_LOG_DEBUG = 1,
    VXKT_LOG_TRACE = 2,
    VXKT_LOG_MESSAGE = 4,
    VXKT_LOG_WARNING = 8,
    VXKT_LOG_ERROR = 16,
    VXKT_LOG_FATAL = 32
} VxktLogLevel;

/* domain may be NULL; fmt is printf style. */
typedef void (*VxktLogHandler)(const char *domain, VxktLogLevel level, const char *fmt, va_list args);

/* The console handler of the toolbox; NULL drops the lines. */
void vxkt_set_log_handler(VxktLogHandler handler);
/* Levels (OR of VxktLogLevel) handed to the handler; warnings and above by default. */
void vxkt_set_log_level_mask(unsigned int mask);
/* Releases memory the interface handed to the caller. NULL is allowed. */
void vxkt_free(void *ptr);

/* Getters returning const char * give a text (NULL when empty) that stays valid until the next
 * such getter call in the same thread: copy it at once. Functions returning char * give a copy
 * to release with vxkt_free. */
const char *tavrel_config_get_filename(const TavrelConfig *config);

TavrelAccount *tavrel_core_get_default_account(TavrelCore *core);
/* A new address reference to release with tavrel_address_unref, or NULL. */
TavrelAddress *tavrel_core_interpret_url_2(TavrelCore *core, const char *url, bool apply_international_prefix);

const TavrelAccountParams *tavrel_account_get_params(const TavrelAccount *account);
const char *tavrel_account_params_get_international_prefix_iso_country_code(const TavrelAccountParams *params);
const TavrelAddress *tavrel_account_params_get_identity_address(const TavrelAccountParams *params);
const TavrelAddress *tavrel_account_params_get_server_address(const TavrelAccountParams *params);

const char *tavrel_address_get_domain(const TavrelAddress *address);
const char *tavrel_address_get_display_name(const TavrelAddress *address);
const char *tavrel_address_get_username(const TavrelAddress *address);
char *tavrel_address_as_string_uri_only(const TavrelAddress *address);
TavrelAddress *tavrel_address_ref(TavrelAddress *address);
void tavrel_address_unref(TavrelAddress *address);

#ifdef __cplusplus
}

namespace tavrel {
class Account;
class AccountParams;
class Address;
class Config;
class Core;
// The handle of an object: valid while the object lives.
inline TavrelCore *toC(Core *o) { return reinterpret_cast<TavrelCore *>(o); }
inline const TavrelConfig *toC(const Config *o) { return reinterpret_cast<const TavrelConfig *>(o); }
inline const TavrelAccount *toC(const Account *o) { return reinterpret_cast<const TavrelAccount *>(o); }
inline const TavrelAccountParams *toC(const AccountParams *o) { return reinterpret_cast<const TavrelAccountParams *>(o); }
inline const TavrelAddress *toC(const Address *o) { return reinterpret_cast<const TavrelAddress *>(o); }
} // namespace tavrel
#endif
