#include "Utils.h"

#include "tool/constants/Constants.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVariant>

#include <cstring>

using namespace Qt::StringLiterals;

void Utils::deleteLaterDeleter(QObject *object) {
    if (object)
        object->deleteLater();
}

std::string Utils::appStringToCoreString(const QString &text) {
    if (std::strcmp(Constants::TavrelLocaleEncoding, "UTF-8") == 0)
        return text.toStdString();
    return text.toLocal8Bit().toStdString();
}

QString Utils::coreStringToAppString(const std::string &text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString Utils::generateSavedFilename(const QString &name1, const QString &name2) {
    static const QRegularExpression unsafe(uR"([<>:"/\\?*+|_-]+)"_s);
    auto clean = [](QString text) { return text.remove(unsafe); };
    return u"%1_%2_%3"_s.arg(QDateTime::currentDateTime().toString(u"yyyy-MM-dd_hh-mm-ss"_s), clean(name1),
                             clean(name2));
}

QString Utils::getApplicationProduct() {
    return u"RururarEzov-Desktop"_s.remove(u' ') + u'/' + QCoreApplication::applicationVersion();
}

QString Utils::getOsProduct() {
    return QSysInfo::productType().replace(u' ', u'-') + u'/' + QSysInfo::productVersion().remove(u' ');
}

namespace {
std::function<QObject *()> &mainWindowProvider() {
    static std::function<QObject *()> provider;
    return provider;
}
} // namespace

void Utils::setMainWindowProvider(std::function<QObject *()> provider) {
    mainWindowProvider() = std::move(provider);
}

void Utils::showInformationPopup(const QString &title, const QString &message, bool isSuccess, QObject *window) {
    if (!window && mainWindowProvider())
        window = mainWindowProvider()();
    if (!window)
        return;
    QMetaObject::invokeMethod(window, "showInformationPopup", Qt::AutoConnection, Q_ARG(QVariant, title),
                              Q_ARG(QVariant, message), Q_ARG(QVariant, isSuccess));
}
