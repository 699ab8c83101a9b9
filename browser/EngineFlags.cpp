/*
 * Treats the engine's flags as a list of blank-separated words, to add to them or look one up.
 */
#include "browser/EngineFlags.h"

#include <QList>

namespace velmora {

QByteArray withEngineFeatureDisabled(const QByteArray& flags, const QByteArray& feature)
{
    static const QByteArray kSwitch("--disable-features=");
    QList<QByteArray> words = flags.simplified().split(' ');
    // Splitting an empty string gives one empty word, which would leave a blank in front of the
    // switch.
    words.removeAll(QByteArray());
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        QByteArray& word = words[i];
        if (!word.startsWith(kSwitch))
            continue;
        // Adding C turns "--disable-features=A,B" into "--disable-features=A,B,C"; an empty list
        // gets it without a comma, and a feature already listed is not repeated.
        const QList<QByteArray> listed = word.mid(kSwitch.size()).split(',');
        if (!listed.contains(feature))
            word += (word.size() > kSwitch.size() ? "," : "") + feature;
        return words.join(' ');
    }
    words.append(kSwitch + feature);
    return words.join(' ');
}

QByteArray clientEngineFlags(const QByteArray& flags)
{
    return withEngineFeatureDisabled(flags, "NetworkServiceInProcess");
}

bool engineDrawsWithoutGpu(const QByteArray& flags)
{
    // A later switch cannot turn it back on: the engine has no such switch.
    const QList<QByteArray> words = flags.simplified().split(' ');
    return words.contains(QByteArrayLiteral("--disable-gpu"));
}

}  // namespace velmora
