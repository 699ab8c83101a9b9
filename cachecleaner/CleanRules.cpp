/*
 * Tests typed text as it stands, without trimming: "YES" passes, "yes " does not.
 */
#include "cachecleaner/CleanRules.h"

#include <QLocale>
#include <QString>

namespace velmora {

bool IsConfirmWord(const QString& text)
{
    return text.size() == 3 && QLocale::system().toLower(text) == QLatin1String("yes");
}

}  // namespace velmora
