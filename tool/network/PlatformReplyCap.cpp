/*
 * Watches a download's progress and aborts it past the size limit, leaving the outcome in a flag
 * shared with the caller, which may outlive the reply.
 */
#include "PlatformReplyCap.h"
#include "PlatformReply.h"

#include <QNetworkReply>

namespace PlatformReplyCap {
std::shared_ptr<bool> watch(QNetworkReply *reply) {
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
        // An unknown total is reported as -1 and passes, so then only the received bytes decide.
        if (*tooLarge || (received <= PlatformReply::MaxBodyBytes && total <= PlatformReply::MaxBodyBytes))
            return;
        *tooLarge = true;
        // The flag is set first because abort() emits finished() before it returns, and handlers
        // of that signal must already see it.
        reply->abort();
    });
    return tooLarge;
}
} // namespace PlatformReplyCap
