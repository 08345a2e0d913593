// The process-wide pre-dial gate: may a number dialled now go out, from what the cache holds fresh; any thread.
#pragma once

#include "tool/predial/PreDialCache.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

// A compliance gate, so it fails closed: a number it has no fresh context for is Unverified,
// never allowed, and so is a long number it cannot place in a country. Only texts that hold no
// phone number (a SIP user name, an extension or service code under 7 digits) pass unasked.
// It never fetches and never waits: the pre-dial object fills the cache and asks again.
// The rules are pure; the only state besides the cache is the one-use overrides that "Call
// anyway" records, under their own mutex.
class PreDialGate {
public:
    enum class Decision { Allow = 0, Confirm = 1, BlockDnc = 2, BlockHours = 3, Unverified = 4 };
    // The configured country (ISO code, empty when none); called from either thread.
    using CountryFunction = std::function<QString()>;

    struct Verdict {
        Decision decision = Decision::Unverified;
        QString number; // the normalised number judged; empty when the text has none
        QString reason; // what the user reads for a refusal; empty for Allow and Confirm
    };

    // How long a confirmed "Call anyway" lets one dial of that number through below the UI.
    static constexpr qint64 OverrideWindowMs = 60000;
    static constexpr qint64 DefaultTtlMs = 600000;
    static constexpr int DefaultEntries = 200;

    // No cache: one of its own (current UTC clock, 10 minutes, 200 entries).
    PreDialGate(std::shared_ptr<PreDialCache> cache = nullptr, CountryFunction defaultCountry = {});
    virtual ~PreDialGate() = default;

    std::shared_ptr<PreDialCache> cache() const { return m_cache; }
    QString defaultCountry() const { return m_defaultCountry ? m_defaultCountry() : QString(); }

    // The E.164 form of a typed number under the default country; empty when it is none.
    QString normalize(const QString &raw) const;
    // The number the gate judges for a typed number or a stored address (sip:, sips:, tel:,
    // angle brackets): normalised, else empty.
    QString numberOf(const QString &text) const;
    // Whether the text holds a phone number the gate must judge: it normalises, or it carries
    // 7 to 15 dial digits.
    bool holdsPhoneNumber(const QString &text) const;

    // Judged at that instant; freshness is still the cache's own clock.
    Decision decide(const QString &text, const QDateTime &at) const;
    // Judged at the cache clock's present time.
    virtual Decision decide(const QString &text) const;
    // The decision with the number it is about and the reason a refusal gives.
    Verdict verdict(const QString &text) const;

    // "allow", "confirm", "block-dnc", "block-hours"; "block-unverified" for Unverified and for
    // any value this build does not know: an unknown answer never lets a call through.
    static QString decisionName(Decision decision);
    // The text a refused dial shows for a decision; number empty: the text held no number the
    // gate could place, which is what an Unverified decision then means.
    static QString refusalReason(Decision decision, bool hasNumber);
    static QString unreachableReason();

    // "Call anyway" for a number the gate asked to confirm: the next dial of it within 60 s
    // passes a Confirm below the UI, once. Blocks are never overridden. The text is a typed
    // number or an address; both forms of one number share the override.
    void recordOverride(const QString &text);
    // Consumes the override of that number; false when there is none in time.
    bool takeOverride(const QString &text);

    // The gate every dial path asks; null when none is set. Replaced and read under a mutex.
    static std::shared_ptr<PreDialGate> shared();
    static void setShared(std::shared_ptr<PreDialGate> gate);

private:
    // The dial digits of the text, for telling a long number that cannot be placed from a
    // text that holds none.
    static int dialDigitCount(const QString &text);
    // The number an override is kept under: normalised, else its dial digits as given.
    QString overrideKey(const QString &text) const;

    std::shared_ptr<PreDialCache> m_cache;
    CountryFunction m_defaultCountry;
    mutable QMutex m_overrideMutex;
    QHash<QString, QDateTime> m_overrides;
};
