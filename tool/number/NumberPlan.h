// Grouping of dial numbers for display relative to the user's country; pure, any thread.
#pragma once

#include <QList>
#include <QString>

// The digits split into groups of the given sizes, separated by single spaces; digits beyond
// the last size form one last group.
QString groups(const QString &digits, const QList<qint32> &groupSizes);

// Display form of a dial number ("+" and ASCII digits, or digits) for the user's country
// (ISO 3166 alpha-2, any case, surrounding spaces ignored). Empty digits give a null text.
QString pretty(const QString &digits, const QString &countryIso);
