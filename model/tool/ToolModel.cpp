#include "ToolModel.h"

#include "model/core/CoreModel.h"
#include "tool/Utils.h"

using namespace Qt::StringLiterals;

namespace {
std::shared_ptr<tavrel::Address> askCore(const QString &text) {
    auto coreModel = CoreModel::getInstance();
    auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core)
        return nullptr;
    return core->interpretUrl(Utils::appStringToCoreString(text), false);
}
} // namespace

std::shared_ptr<tavrel::Address> ToolModel::interpretUrl(const QString &address) {
    if (address.isEmpty())
        return nullptr;
    if (auto interpreted = askCore(address))
        return interpreted;
    QStringList parts = address.split(u':');
    if (parts.first() != u"sip"_s)
        return nullptr;
    parts.removeFirst();
    return askCore(parts.join(u':'));
}

QString ToolModel::computeUserAgent(const std::shared_ptr<tavrel::Config> &config) {
    Q_UNUSED(config)
    return QStringLiteral(RURU_PRODUCT "/" RURU_VERSION);
}
