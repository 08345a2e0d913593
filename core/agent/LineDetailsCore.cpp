/*
 * Holds the details of one line for display and updates them on a new identity, a finished fetch
 * or a cache read. Each of these goes through apply, which stores the value and signals when it
 * differs. A generation counter turns away replies that were asked for under an earlier identity.
 * Most text getters put a dash where nothing is known, whereas primaryNumberText and ownNumberOf
 * return an empty text.
 */
#include "LineDetailsCore.h"

#include "tool/number/RemotePartyFormatter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
const QString kLineDash = u"\u2014"_s;

QString orLineDash(const QString &text) {
    return text.isEmpty() ? kLineDash : text;
}
} // namespace

LineDetailsCore::LineDetailsCore(ILineDetailsSource *source, const Options &options, QObject *parent)
    : QObject(parent), m_source(source), m_options(options) {
}

LineDetailsCore::LineDetailsCore(ILineDetailsSource *source, QObject *parent)
    : LineDetailsCore(source, Options(), parent) {
}

QString LineDetailsCore::displayNameText() const {
    return orLineDash(m_line.valid ? m_line.displayName : QString());
}

QString LineDetailsCore::extensionText() const {
    return orLineDash(m_line.valid ? m_line.extension : QString());
}

QStringList LineDetailsCore::yourNumbers() const {
    return m_line.valid ? m_line.formattedNumbers(m_options.countryIso) : QStringList();
}

QString LineDetailsCore::yourNumbersText() const {
    return orLineDash(yourNumbers().join(u", "_s));
}

QString LineDetailsCore::primaryNumberText() const {
    // The list is already formatted, so this is the first number that can be presented, which need
    // not be the first in the reply.
    const QStringList numbers = yourNumbers();
    return numbers.isEmpty() ? QString() : numbers.first();
}

bool LineDetailsCore::describes(const QString &identityAddress) const {
    if (!m_line.valid || m_identity.isEmpty())
        return false;
    const QString user = RemotePartyFormatter::rawUsername(identityAddress);
    const QString domain = RemotePartyFormatter::hostPart(identityAddress);
    return !user.isEmpty() && !domain.isEmpty() && user + u'@' + domain == m_identity;
}

QString LineDetailsCore::ownNumberOf(const QString &identityAddress) const {
    return describes(identityAddress) ? primaryNumberText() : QString();
}

QStringList LineDetailsCore::callerIds() const {
    return m_line.valid ? m_line.formattedCallerIds(m_options.countryIso) : QStringList();
}

QString LineDetailsCore::callerIdText() const {
    return orLineDash(callerIds().join(u", "_s));
}

QString LineDetailsCore::defaultCallerIdText() const {
    const QStringList ids = callerIds();
    // The parser puts defaults in front, so the first entry is a default one if any of those can
    // be presented.
    return ids.isEmpty() ? kLineDash : ids.first();
}

void LineDetailsCore::setIdentity(const QString &identity) {
    if (identity == m_identity)
        return;
    // Raised first, so a reply still on its way for the old identity no longer matches in
    // fetchNow's callback. That reply would have lowered the refreshing flag, which is why the
    // flag and the pending mark are reset here.
    ++m_generation;
    m_identity = identity;
    m_fetchPending = false;
    setRefreshing(false);
    // Cleared before the cache is read: when the new identity has no usable cache, the old line's
    // details must not stay on view.
    apply(LineDetails());
    loadCache();
}

void LineDetailsCore::fetchNow() {
    if (!m_source)
        return;
    if (m_refreshing) {
        // Requests during a fetch fold into one: three calls while it runs lead to a single
        // further fetch after it.
        m_fetchPending = true;
        return;
    }
    setRefreshing(true);
    const quint64 generation = m_generation;
    // The guarded pointer covers this object going before the answer comes; the generation covers
    // an answer that outlived its identity.
    const QPointer<LineDetailsCore> self = this;
    m_source->fetch([self, generation](bool ok, const QByteArray &body) {
        if (self && generation == self->m_generation)
            self->onFetched(ok, body);
    });
}

void LineDetailsCore::onFetched(bool ok, const QByteArray &body) {
    // The flag must be down before the fetchNow below, which would otherwise just mark another
    // fetch as pending.
    setRefreshing(false);
    if (ok) {
        LineDetails fetched = LineDetails::fromJson(QJsonDocument::fromJson(body).object());
        if (fetched.valid) {
            // A section the platform reports as partial does not wipe what is known.
            if (m_line.valid) {
                // Both conditions count: an empty list without the partial mark means that the
                // line has no numbers, and it replaces the known ones.
                if (fetched.numbers.isEmpty() && fetched.partial.contains(LineDetailsApi::kNumbersKey))
                    fetched.numbers = m_line.numbers;
                if (fetched.callerIds.isEmpty() && fetched.partial.contains(LineDetailsApi::kCallerIdsKey))
                    fetched.callerIds = m_line.callerIds;
            }
            if (apply(fetched))
                writeCache();
        }
    }
    // ok speaks of the transfer, so a reply that carried no known section reports true as well.
    emit fetched(ok);
    if (m_fetchPending) {
        m_fetchPending = false;
        fetchNow();
    }
}

bool LineDetailsCore::apply(const LineDetails &line) {
    if (line == m_line)
        return false;
    m_line = line;
    emit lineChanged();
    return true;
}

void LineDetailsCore::setRefreshing(bool refreshing) {
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

QString LineDetailsCore::cacheKey() const {
    // The cache names its line by a hash in hex, so the identity itself is not written to the
    // file.
    return QString::fromLatin1(QCryptographicHash::hash(m_identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void LineDetailsCore::loadCache() {
    const QString path = cachePath();
    if (path.isEmpty() || m_identity.isEmpty() || !m_options.io.read)
        return;
    const auto bytes = m_options.io.read(path);
    if (!bytes)
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject cache = document.object();
    // A file saved for another identity carries another hash and is ignored, so its numbers do not
    // appear under this one.
    if (cache.value(u"identity"_s).toString() != cacheKey())
        return;
    apply(LineDetails::fromJson(cache.value(u"line"_s).toObject()));
}

void LineDetailsCore::writeCache() const {
    const QString path = cachePath();
    if (path.isEmpty() || m_identity.isEmpty() || !m_line.valid || !m_options.io.write)
        return;
    const QJsonObject cache{{u"identity"_s, cacheKey()},
                            {u"line"_s, m_line.toJson()},
                            {u"savedAt"_s, double(QDateTime::currentMSecsSinceEpoch())}};
    m_options.io.write(path, QJsonDocument(cache).toJson(QJsonDocument::Compact));
}
