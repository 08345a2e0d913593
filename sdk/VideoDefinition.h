// A video definition (picture size with its usual name, "vga" ...); a value object; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

class VideoDefinition : public Object {
public:
    static std::shared_ptr<VideoDefinition> create(unsigned int width, unsigned int height, const std::string &name);

    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }
    // The usual name of the size ("vga", "720p"), empty when it has none.
    std::string getName() const { return m_name; }

private:
    VideoDefinition() = default;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    std::string m_name;
};

} // namespace tavrel
