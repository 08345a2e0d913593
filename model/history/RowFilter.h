// Which history rows a filter of kind and search text shows; value type, any thread.
#pragma once

#include <QString>
#include <QStringView>
#include <QStringMatcher>

namespace CallHistory {

// The kinds of rows a history view can choose; shown to QML as the filter type.
enum class Filtering : int { All = 0, Missed = 1, NotConnected = 2 };

// Made once per filter text: the text's search table is made here, not for every row.
class RowFilter {
public:
    RowFilter() : RowFilter(int(Filtering::All), QString()) {}
    // Any type other than the three kinds shows nothing. An empty text or "*" shows every row
    // of the kind; any other text matches literally, in any letter case.
    RowFilter(int filterType, const QString &text);

    int filterType() const { return m_type; }
    QString text() const { return m_text; }

    // The remote number is not searched: only what the row shows as its name, and its address.
    bool accepts(bool isMissed, bool isNotConnected, QStringView displayName, QStringView remoteAddress) const;

private:
    int m_type;
    QString m_text;
    bool m_showAll;
    // Case-blind by Unicode case folding, as a literal: a search over 10,000 rows for each
    // keystroke, where an expression engine took several times as long.
    QStringMatcher m_matcher;
};

} // namespace CallHistory
