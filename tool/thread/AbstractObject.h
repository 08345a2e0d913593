// Class name and log prefix shared by nearly every own class; any thread.
#pragma once

#include <QString>

class AbstractObject {
public:
    virtual QString getClassName() const = 0;
    // "[ClassName]: %1", to be filled by the caller with QString::arg.
    virtual QString log() const;
};

// Declares the class name and getClassName() of a class deriving from AbstractObject.
#define DECLARE_ABSTRACT_OBJECT                                                          \
public:                                                                                  \
    static const char *gClassName;                                                       \
    QString getClassName() const override { return QString::fromUtf8(gClassName); }     \
                                                                                         \
private:

#define DEFINE_ABSTRACT_OBJECT(Class) const char *Class::gClassName = #Class;
