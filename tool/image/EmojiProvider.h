// The image provider "emoji": the emoji picker's pictures from ":/data/emoji/", drawn as the
// "internal" provider draws its own; the engine's image thread.
#pragma once

#include "tool/image/ImageProvider.h"

class EmojiProvider : public ImageProvider {
public:
    static constexpr const char *ProviderId = "emoji";
    EmojiProvider();
};
