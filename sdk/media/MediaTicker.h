// The clock thread of a media graph: which graph heads it drives; SDK thread.
#pragma once

#include <algorithm>
#include <vector>

namespace tavrel {

class MediaFilter;

// The simulated graphs process nothing in time, so a ticker only records what it drives.
class MediaTicker {
public:
    // 0, or -1 when the filter is already attached.
    int attach(MediaFilter *filter);
    // 0, or -1 when the filter was not attached.
    int detach(MediaFilter *filter);
    bool drives(const MediaFilter *filter) const;

private:
    std::vector<MediaFilter *> m_heads;
};

} // namespace tavrel
