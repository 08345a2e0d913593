#include "EdgeService.h"

void EdgeService::prepareTlsPinState(const std::shared_ptr<tavrel::Core> &core) {
    Q_UNUSED(core)
}
