// The process-wide pre-dial gate asked before a manual dial; any thread.
#pragma once

#include "core/predial/PreDialCache.h"

#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

// PLACEHOLDER of the call-centre agent features' gate: it reads only the do-not-call mark of the
// context cached for the number (its digits); calling hours and the country-aware number form
// come with those features. Without a fresh context, or without a cache, a number is allowed.
// No gate is shared unless someone sets one.
class PreDialGate {
public:
    enum class Decision { Allow = 0, Confirm = 1, BlockDnc = 2, BlockHours = 3 };
    // The configured country (ISO code, empty when none); may be called from any thread.
    using CountryFunction = std::function<QString()>;

    PreDialGate() = default;
    PreDialGate(std::shared_ptr<PreDialCache> cache, CountryFunction defaultCountry);
    virtual ~PreDialGate() = default;

    std::shared_ptr<PreDialCache> cache() const { return m_cache; }
    QString defaultCountry() const { return m_defaultCountry ? m_defaultCountry() : QString(); }
    // The cache's key of a dialled number: its digits, after a "+" when it starts with one;
    // empty without digits.
    static QString normalize(const QString &number);

    // The phone number of a stored call address (sip:, sips: or tel:, also inside angle
    // brackets; parameters, headers and percent-encoding removed): its user part when that is
    // digits with an optional leading "+" and visual separators (blanks, no-break spaces,
    // brackets, dashes, dots, slashes) between them; empty otherwise.
    static QString numberInAddress(const QString &address);

    // "allow", "confirm", "block-dnc", "block-hours".
    static QString decisionName(Decision decision);

    // The decision for the number from what is known now, without a network request.
    virtual Decision decide(const QString &number) const;

    // The gate every dial path asks; null when none is set. Replaced and read under a mutex.
    static std::shared_ptr<PreDialGate> shared();
    static void setShared(std::shared_ptr<PreDialGate> gate);

private:
    std::shared_ptr<PreDialCache> m_cache;
    CountryFunction m_defaultCountry;
    static QMutex s_mutex;
    static std::shared_ptr<PreDialGate> s_shared;
};
