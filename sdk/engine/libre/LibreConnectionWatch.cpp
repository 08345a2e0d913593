#include "sdk/engine/libre/LibreConnectionWatch.h"

#include "sdk/engine/libre/LibrePreDecoder.h"

namespace tavrel {

LibreConnectionWatch::LibreConnectionWatch(Closed closed) : m_closed(std::move(closed)) {
    tmr_init(&m_timer);
}

LibreConnectionWatch::~LibreConnectionWatch() {
    tmr_cancel(&m_timer);
}

void LibreConnectionWatch::sent(const void *request, const struct sa *destination) {
    forget(request);
    // A connection libre has already goes on now: the loop may read its close before the first
    // tick. A new one is made after this call, and found at the first tick.
    m_watched.push_back({request, *destination, LibrePreDecoder::connectionTo(destination)});
    if (!tmr_isrunning(&m_timer))
        tmr_start(&m_timer, 0, &LibreConnectionWatch::onTick, this);
}

void LibreConnectionWatch::forget(const void *request) {
    m_watched.remove_if([request](const Watched &watched) { return watched.request == request; });
    if (m_watched.empty())
        tmr_cancel(&m_timer);
}

void LibreConnectionWatch::onTick(void *arg) {
    static_cast<LibreConnectionWatch *>(arg)->tick();
}

void LibreConnectionWatch::tick() {
    std::list<const void *> closed;
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        if (it->connection == 0)
            it->connection = LibrePreDecoder::connectionTo(&it->destination);
        // A request whose connection is not found (none was made) is libre's to end.
        if (it->connection == 0 || !LibrePreDecoder::open(it->connection)) {
            if (it->connection != 0)
                closed.push_back(it->request);
            it = m_watched.erase(it);
            continue;
        }
        ++it;
    }
    if (!m_watched.empty())
        tmr_start(&m_timer, kTickMs, &LibreConnectionWatch::onTick, this);
    // Last: the handler may forget or send others.
    for (const void *request : closed)
        m_closed(request);
}

} // namespace tavrel
