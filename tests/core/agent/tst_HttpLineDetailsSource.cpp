/*
 * Plugs the line-details source into the shared tests of PlatformGetSourceTest by overriding how
 * it is built, fetched from, addressed and how its replies are judged.
 */
#include "PlatformGetSourceTest.h"
#include "core/agent/HttpLineDetailsSource.h"
#include "core/agent/LineDetails.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

// The line-details source on the platform GET rules, on the line path.
class TestHttpLineDetailsSource : public PlatformGetSourceTest {
    Q_OBJECT

public:
    TestHttpLineDetailsSource() : PlatformGetSourceTest(u"/api/phone/v1/me/line"_s) {}

protected:
    std::unique_ptr<PlatformGetSource> source(const QUrl &base) override {
        return std::make_unique<HttpLineDetailsSource>(base, tokenFunction(), options());
    }
    void fetchFrom(PlatformGetSource &s, PlatformGetSource::FetchCallback callback) override {
        // Relies on source() having created this very type; change the two together.
        static_cast<HttpLineDetailsSource &>(s).fetch(std::move(callback));
    }
    QUrl urlFor(const QUrl &base) override { return HttpLineDetailsSource::lineUrl(base); }
    // The demo line reads as line details.
    bool readsAsFigures(const QByteArray &body) override {
        // Asks for valid, not for content: an empty object fails, but a reply with a recognised
        // key passes even without numbers.
        return LineDetails::fromJson(QJsonDocument::fromJson(body).object()).valid;
    }
};

QTEST_GUILESS_MAIN(TestHttpLineDetailsSource)
#include "tst_HttpLineDetailsSource.moc"
