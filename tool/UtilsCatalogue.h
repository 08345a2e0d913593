#pragma once

#include <QString>

// The facade's texts from the translation catalogue, shared by the files Utils spreads over.
namespace UtilsCatalogue {
// The catalogue's text of a facade id, or the English text when no catalogue holds it.
QString text(const char *id, const char *english);
// The same with a count (plural form chosen by the count, "%n" and "%1" filled).
QString countText(const char *id, const char *englishOne, const char *englishMany, int count);
} // namespace UtilsCatalogue
