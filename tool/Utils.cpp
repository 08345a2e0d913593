#include "Utils.h"

#include "app/App.h"
#include "tool/constants/Constants.h"

#include <QVariant>

#include <cstring>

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

void Utils::showInformationPopup(const QString &title, const QString &message, bool isSuccess, QObject *window) {
    if (!window)
        if (App *app = App::getInstance())
            window = app->getMainWindow();
    if (!window)
        return;
    QMetaObject::invokeMethod(window, "showInformationPopup", Qt::AutoConnection, Q_ARG(QVariant, title),
                              Q_ARG(QVariant, message), Q_ARG(QVariant, isSuccess));
}
