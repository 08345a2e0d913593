#include "sdk/media/MediaTicker.h"

namespace tavrel {

int MediaTicker::attach(MediaFilter *filter) {
    if (!filter || drives(filter))
        return -1;
    m_heads.push_back(filter);
    return 0;
}

int MediaTicker::detach(MediaFilter *filter) {
    const auto it = std::find(m_heads.begin(), m_heads.end(), filter);
    if (it == m_heads.end())
        return -1;
    m_heads.erase(it);
    return 0;
}

bool MediaTicker::drives(const MediaFilter *filter) const {
    return std::find(m_heads.begin(), m_heads.end(), filter) != m_heads.end();
}

} // namespace tavrel
