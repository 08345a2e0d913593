// Utility helpers shared by every layer; any thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

// Placeholder: holds only what the thread bridge needs today. The utility facade (the QML
// singleton UtilsCpp and its helpers) extends this class.
class Utils {
public:
    // Creates a parentless T owned by a std::shared_ptr that releases it with deleteLater, so the
    // last owner may let go in any thread. Every model paired by a SafeConnection is made here.
    // If the shared pointer cannot be built, std::shared_ptr hands the object to the deleter
    // (deleteLater) and the exception is passed on.
    template <typename T, typename... Args>
    static std::shared_ptr<T> makeQObject_ptr(Args &&...args) {
        static_assert(std::is_base_of_v<QObject, T>, "makeQObject_ptr needs a QObject subclass");
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...), &Utils::deleteLaterDeleter);
    }

    // QString to the SDK's string: UTF-8 when Constants::TavrelLocaleEncoding is exactly
    // "UTF-8", else the local 8-bit encoding.
    static std::string appStringToCoreString(const QString &text);
    // The SDK's UTF-8 string to QString.
    static QString coreStringToAppString(const std::string &text);

    // "%1_%2_%3": the local date and time as "yyyy-MM-dd_hh-mm-ss", then both names, each
    // with every run of < > : " / \\ ? * + | _ - removed.
    static QString generateSavedFilename(const QString &name1, const QString &name2);
    // "RururarEzov-Desktop/<application version>".
    static QString getApplicationProduct();
    // "<OS product type, spaces as ->/<OS product version without spaces>".
    static QString getOsProduct();
    // Calls the window's QML function showInformationPopup(title, description, isSuccess),
    // queued when called outside the window's thread; a null window means the application's
    // main window. Reports nothing. Placeholder of the utility facade: only this call.
    static void showInformationPopup(const QString &title, const QString &message, bool isSuccess,
                                     QObject *window = nullptr);
    // Where the main window comes from: registered by the application object when it starts
    // (before any other thread asks) and cleared when it ends; without one there is none.
    static void setMainWindowProvider(std::function<QObject *()> provider);

private:
    static void deleteLaterDeleter(QObject *object);
};
