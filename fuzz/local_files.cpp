// Files the program wrote earlier and reads back at start: the queue of outcomes still to post,
// the updater's state, and a line's stored secret record. Anything may have become of them (a
// cut write, another version, a hand edit): reading never fails, and what is read is written
// so that it reads back the same. The first byte of the input chooses the file, the rest is its
// content.
#include "core/outcome/OutcomeQueueFormat.h"
#include "core/update/UpdateStateFile.h"
#include "core/update/UpdateVersion.h"
#include "fuzz/FuzzCheck.h"
#include "model/auth/LineSecretBroker.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

bool sameItems(const QList<OutcomeQueue::Item> &a, const QList<OutcomeQueue::Item> &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].callId != b[i].callId || a[i].body != b[i].body || a[i].key != b[i].key ||
            a[i].attempts != b[i].attempts || a[i].created != b[i].created)
            return false;
    return true;
}

void checkOutcomeQueue(const QByteArray &content) {
    const qint64 now = 1735689600000;
    const OutcomeQueueFormat::Decoded decoded = OutcomeQueueFormat::decode(content, now);
    if (!decoded.readable) {
        FUZZ_CHECK(decoded.items.isEmpty(), "an unreadable file gives no items");
        return;
    }
    for (const OutcomeQueue::Item &item : decoded.items)
        FUZZ_CHECK(!item.callId.isEmpty() && !item.body.isEmpty() && !item.key.isEmpty(),
                   "an item has a call, a body and a key");
    const OutcomeQueueFormat::Decoded again = OutcomeQueueFormat::decode(OutcomeQueueFormat::encode(decoded.items), now);
    FUZZ_CHECK(again.readable && !again.earlierForm && sameItems(again.items, decoded.items),
               "the items written read back the same");
}

// The same state as the file keeps it: times to the second, and an attempt's time only with
// the version attempted.
bool sameState(const UpdateState &a, const UpdateState &b) {
    const auto seconds = [](const QDateTime &t) { return t.isValid() ? t.toSecsSinceEpoch() : -1; };
    return a.minimumVersion == b.minimumVersion && a.channel == b.channel &&
           seconds(a.lastCheckUtc) == seconds(b.lastCheckUtc) && a.attemptedVersion == b.attemptedVersion &&
           (a.attemptedVersion.isEmpty() || seconds(a.attemptedAtUtc) == seconds(b.attemptedAtUtc)) &&
           a.highestSequence == b.highestSequence;
}

void checkUpdateState(const QByteArray &content, bool lastInstall) {
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid(), "a folder for the state files");
    UpdateStateFile store(folder.path());
    QFile::remove(store.statePath());
    QFile::remove(store.lastInstallPath());
    {
        QFile file(lastInstall ? store.lastInstallPath() : store.statePath());
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(), "the state file is written");
    }
    if (lastInstall) {
        store.lastInstallResult();
        return;
    }
    const UpdateState state = store.load();
    FUZZ_CHECK(state.minimumVersion.isEmpty() || UpdateVersion::parse(state.minimumVersion).ok,
               "a minimum version read is a version");
    FUZZ_CHECK(store.save(state), "the state read is saved");
    FUZZ_CHECK(sameState(store.load(), state), "the state saved reads back the same");
}

void checkSecretRecord(const QByteArray &record) {
    const LineSecretBroker::Answer answer = LineSecretBroker::parse(record);
    FUZZ_CHECK(answer.kind != LineSecretBroker::Kind::Stop, "a record never stops the line");
    FUZZ_CHECK((answer.kind == LineSecretBroker::Kind::AskUser) == answer.secret.isEmpty(),
               "a secret is served exactly when the record holds one");
    if (answer.kind == LineSecretBroker::Kind::Password)
        FUZZ_CHECK(record.startsWith("pw:"), "a password comes from a password record");
    if (answer.kind == LineSecretBroker::Kind::Ha1)
        FUZZ_CHECK(record.startsWith("ha1:"), "a digest comes from a digest record");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray content(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        checkOutcomeQueue(content);
        break;
    case 1:
    case 2:
        checkUpdateState(content, data[0] % 4 == 2);
        break;
    default:
        checkSecretRecord(content);
    }
    return 0;
}
