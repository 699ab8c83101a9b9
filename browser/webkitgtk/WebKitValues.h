#pragma once

#include <QString>
#include <QVariant>

typedef struct _JSCValue JSCValue;

namespace velmora {

// The engine's text (UTF-8, or none) as Qt's.
inline QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A script's result as Qt's value: nothing for undefined and null, objects
// and arrays through JSON.
QVariant toVariant(JSCValue* value);

}  // namespace velmora
