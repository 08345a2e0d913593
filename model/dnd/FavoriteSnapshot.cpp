#include "FavoriteSnapshot.h"

#include <atomic>

namespace Dnd {

namespace {
std::atomic<int> &invalidations() {
    static std::atomic<int> count{0};
    return count;
}
} // namespace

void invalidateFavoriteSnapshot() {
    ++invalidations();
}

int favoriteSnapshotInvalidations() {
    return invalidations().load();
}

} // namespace Dnd
