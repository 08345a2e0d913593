/*
 * Turns file logging on in the configuration a single time and leaves a marker, so that later runs
 * keep whatever the user chose.
 */
#include "LogsDefaultOn.h"

bool LogsDefaultOn::switchOnOnce(const std::shared_ptr<tavrel::Config> &config) {
    if (!config || config->isReadonly())
        return false;
    if (config->getInt("ui", "logs_switched_on_once", 0) != 0)
        return false;
    const int enabled = config->getInt("ui", "logs_enabled", 1);
    config->setInt("ui", "logs_switched_on_once", 1);
    if (enabled == 0)
        config->setInt("ui", "logs_enabled", 1);
    config->sync();
    return enabled == 0;
}
