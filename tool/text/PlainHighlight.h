// Contact text for a styled-text item: escaped so that it shows as written, the search text in bold; any thread.
#pragma once

#include <QString>

// Names, numbers and directory fields come from outside. Each is escaped before any markup
// goes in, so "<b>", "&amp;" or an "<img>" in a name show as written and load nothing, and a
// search for "lt" or "amp" never splits an entity the escaping made.
class PlainHighlight {
public:
    // "<", ">" and "&" as entities; nothing else changes.
    static QString escape(const QString &text);
    // The escaped text with every case-insensitive occurrence of part (plain text, no pattern)
    // in "<b></b>", in the text's own letter case; the escaped text alone for an empty part.
    static QString bold(const QString &text, const QString &part);
};
