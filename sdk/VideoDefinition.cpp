/*
 * Builds a definition by filling its private fields after construction; the class has no setters,
 * and a zero size or empty name is stored as given.
 */
#include "sdk/VideoDefinition.h"

namespace tavrel {

std::shared_ptr<VideoDefinition> VideoDefinition::create(unsigned int width, unsigned int height,
                                                         const std::string &name) {
    std::shared_ptr<VideoDefinition> definition(new VideoDefinition());
    definition->m_width = width;
    definition->m_height = height;
    definition->m_name = name;
    return definition;
}

} // namespace tavrel
