/*
 * Decides row by row whether a history entry is shown: the kind is tested first, then the text is
 * looked for in the name and the address, and a hit in either is enough.
 */
#include "RowFilter.h"

using namespace Qt::StringLiterals;

namespace CallHistory {

RowFilter::RowFilter(int filterType, const QString &text)
    : m_type(filterType), m_text(text), m_showAll(text.isEmpty() || text == u"*"_s) {
    // Without a text to find the matcher stays default-made; accepts returns before using it.
    if (!m_showAll)
        m_matcher = QStringMatcher(text, Qt::CaseInsensitive);
}

bool RowFilter::accepts(bool isMissed, bool isNotConnected, QStringView displayName,
                        QStringView remoteAddress) const {
    switch (Filtering(m_type)) {
    case Filtering::All:
        break;
    case Filtering::Missed:
        if (!isMissed)
            return false;
        break;
    case Filtering::NotConnected:
        if (!isNotConnected)
            return false;
        break;
    default:
        return false;
    }
    if (m_showAll)
        return true;
    return m_matcher.indexIn(displayName) >= 0 || m_matcher.indexIn(remoteAddress) >= 0;
}

} // namespace CallHistory
