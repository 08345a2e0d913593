/*
 * Hands ImageProvider another resource folder; all drawing is inherited.
 */
#include "EmojiProvider.h"

EmojiProvider::EmojiProvider() : ImageProvider(u":/data/emoji/"_qs) {}
