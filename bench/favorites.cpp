// Do-not-disturb favourites against their number: the decision for one incoming call (every
// favourite canonicalised afresh), one history entry's star read over the cached keys, and the
// write of the whole contacts file that follows a change (one per turn of the core's loop).
#include "model/dnd/DndIncomingCallHandler.h"
#include "model/dnd/FavoriteSnapshot.h"
#include "model/dnd/HistoryFavorite.h"

#include "sdk/Core.h"
#include "sdk/Factory.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QStringList favoriteNumbers(int64_t n) {
    QStringList numbers;
    for (int64_t i = 0; i < n; ++i)
        numbers << QStringLiteral("020 7946 %1").arg(i, 4, 10, QLatin1Char('0'));
    return numbers;
}

std::shared_ptr<tavrel::Core> coreWithFavorites(int64_t n, const std::string &friendsFile = {}) {
    auto config = tavrel::Factory::get()->createConfig("");
    config->setString("storage", "friends_db_uri", friendsFile);
    auto core = tavrel::Factory::get()->createCoreWithConfig(config, nullptr);
    for (const QString &number : favoriteNumbers(n)) {
        auto contact = core->createFriend();
        contact->setName(("Contact " + number).toStdString());
        contact->addPhoneNumber(number.toStdString());
        contact->addAddress(core->interpretUrl("sip:agent@example.com", false));
        contact->setStarred(true);
        core->getDefaultFriendList()->addFriend(contact);
    }
    core->iterate();
    return core;
}

// A stranger calls: no favourite matches, so every pair is tried.
void BM_IncomingDecision(benchmark::State &state) {
    const QStringList favorites = favoriteNumbers(state.range(0));
    const QStringList caller{QStringLiteral("sip:+441614960000@pbx.example.com"),
                             QStringLiteral("<sip:01614960000@pbx.example.com>")};
    for (auto _ : state)
        benchmark::DoNotOptimize(Dnd::decide(true, caller, favorites, QStringLiteral("GB")));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IncomingDecision)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// One history entry shows its star: the keys come from the snapshot, built once.
void BM_HistoryStarRead(benchmark::State &state) {
    const auto core = coreWithFavorites(state.range(0));
    Dnd::invalidateFavoriteSnapshot();
    const Dnd::HistoryFavorite entry(QStringLiteral("sip:01614960000@pbx.example.com"), QStringLiteral("GB"));
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.read(core, nullptr));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HistoryStarRead)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// One star changed among n contacts: the whole file is written on the next turn.
void BM_ContactsWrite(benchmark::State &state) {
    QTemporaryDir folder;
    const auto core = coreWithFavorites(state.range(0), folder.filePath(QStringLiteral("friends.db")).toStdString());
    const auto contact = core->getDefaultFriendList()->getFriends().front();
    bool starred = false;
    for (auto _ : state) {
        contact->setStarred(starred = !starred);
        core->iterate();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ContactsWrite)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

} // namespace

BENCHMARK_MAIN();
