/* The flat C interface of contacts and their vCards over the tavrel:: objects; SDK thread.
 * Same rules as tavrel_c.h: const char * getters give a text valid until the next such call in
 * the thread; handles are the objects' addresses. */
#pragma once

#include "sdk/c/tavrel_c.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _TavrelFriend TavrelFriend;
typedef struct _TavrelVcard TavrelVcard;

/* The friend's vCard, or NULL when it has none. */
TavrelVcard *tavrel_friend_get_vcard(const TavrelFriend *contact);
/* The friend's name, or NULL when empty. */
const char *tavrel_friend_get_name(const TavrelFriend *contact);
/* The vCard's formatted name (FN), or NULL when empty. */
const char *tavrel_vcard_get_full_name(const TavrelVcard *vcard);

#ifdef __cplusplus
}

namespace tavrel {
class Friend;
class Vcard;
inline TavrelFriend *toC(Friend *o) { return reinterpret_cast<TavrelFriend *>(o); }
inline const TavrelFriend *toC(const Friend *o) { return reinterpret_cast<const TavrelFriend *>(o); }
inline TavrelVcard *toC(Vcard *o) { return reinterpret_cast<TavrelVcard *>(o); }
} // namespace tavrel
#endif
