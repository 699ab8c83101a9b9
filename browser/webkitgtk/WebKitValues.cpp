/*
 * Tests a JavaScriptCore value for each simple type in turn, leaving the rest to JSON.
 */
#include "browser/webkitgtk/WebKitValues.h"

#include <QJsonDocument>

#include <jsc/jsc.h>

namespace velmora {

QVariant toVariant(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return {};
    if (jsc_value_is_boolean(value))
        return bool(jsc_value_to_boolean(value));
    // Whole numbers become doubles too: 3 arrives as 3.0.
    if (jsc_value_is_number(value))
        return jsc_value_to_double(value);
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        QString out = QString::fromUtf8(text);
        g_free(text);
        return out;
    }
    char* json = jsc_value_to_json(value, 0);
    // Without JSON text, "null" is parsed instead, which gives an invalid QVariant.
    const QVariant out = QJsonDocument::fromJson(QByteArray(json ? json : "null")).toVariant();
    g_free(json);
    return out;
}

}  // namespace velmora
