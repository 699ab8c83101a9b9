/*
 * Reduces a suggested name to a bare file name and, while taken() reports it in use, puts a number
 * between stem and extension. The disk is never consulted here, so a caller whose taken() always
 * says false gets just the cleaned name.
 */
#include "browser/DownloadName.h"

namespace velmora {
namespace {

// Two-part endings stay together: "maps (1).tar.gz", not "maps.tar (1).gz".
int extensionStart(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start begins a hidden name, not an extension: ".profile" is numbered as
    // ".profile (1)".
    if (dot <= 0)
        return name.size();
    const int before = name.lastIndexOf(QLatin1Char('.'), dot - 1);
    if (before > 0 && name.mid(before, dot - before).compare(QLatin1String(".tar"), Qt::CaseInsensitive) == 0)
        return before;
    return dot;
}

QString cleanName(const QString& suggested)
{
    QString name = suggested;
    // Backslashes count as separators too, so "a\b.txt" and "a/b.txt" both give "b.txt".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    name.remove(QChar(0));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

}  // namespace

QString uniqueDownloadName(const QString& suggested, const std::function<bool(const QString& name)>& taken)
{
    const QString name = cleanName(suggested);
    if (!taken(name))
        return name;
    const int split = extensionStart(name);
    const QString stem = name.left(split);
    const QString extension = name.mid(split);
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!taken(candidate))
            return candidate;
    }
}

}  // namespace velmora
