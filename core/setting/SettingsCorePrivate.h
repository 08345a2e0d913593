// What the settings mirror's files share: the media encryption as a map and a map's id; any thread.
#pragma once

#include "model/setting/SettingsModel.h"
#include "tool/enum/TavrelEnums.h"

#include <QVariantMap>

#include <memory>

namespace SettingsCorePrivate {
using namespace Qt::StringLiterals;

inline QVariantMap encryptionMap(const std::shared_ptr<SettingsModel> &model) {
    return TavrelEnums::toVariant(TavrelEnums::fromTavrel(model->getDefaultMediaEncryption()));
}

inline int idOf(const QVariantMap &map) {
    return map.value(u"id"_s).toInt();
}

} // namespace SettingsCorePrivate
