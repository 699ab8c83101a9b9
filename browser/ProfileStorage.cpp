/*
 * Decides which folder the engine gets for its data. prepareFolder first checks that the profile's
 * folder can be written; if so, a damaged cookie database is renamed out of the way and the folder
 * itself is returned. Otherwise the profile is copied into a temporary folder, if one can be made,
 * and the same cookie check runs on the copy. Damage is judged from the SQLite header, the file
 * size and the presence of a journal, without opening the database through SQLite.
 */
#include "browser/ProfileStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstring>

namespace velmora::profile_storage {
namespace {

constexpr qint64 kHeaderSize = 100;

quint32 bigEndian(const char* p, int bytes)
{
    // Takes at most 4 bytes. The cast to unsigned keeps a byte of 0x80 or more from being
    // sign-extended over the higher bits; 0x10 0x00 gives 4096.
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return value;
}

// Folders the engine fills again by itself; not worth copying for one run.
bool rebuildable(const QString& name)
{
    return name == QLatin1String("GPUCache") || name == QLatin1String("Code Cache") ||
           name == QLatin1String("blob_storage") || name == QLatin1String("cache");
}

}  // namespace

bool cookieDatabaseIntact(const QString& file)
{
    QFile db(file);
    if (!db.exists() || db.size() == 0)
        return true;
    if (!db.open(QIODevice::ReadOnly))
        return true;  // not ours to judge: the engine will not read it either
    const QByteArray header = db.read(kHeaderSize);
    if (header.size() < kHeaderSize || std::memcmp(header.constData(), "SQLite format 3\0", 16) != 0)
        return false;
    qint64 pageSize = bigEndian(header.constData() + 16, 2);
    // SQLite stores a page size of 65536 as 1, because two bytes cannot hold it.
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return false;
    const qint64 size = db.size();
    if (size % pageSize != 0)
        return false;
    // The page count in the header holds only while its change counter matches.
    const quint32 pages = bigEndian(header.constData() + 28, 4);
    const bool pagesValid = bigEndian(header.constData() + 24, 4) == bigEndian(header.constData() + 92, 4);
    // A hot journal may legitimately hold the pages that are missing.
    const bool journal = QFileInfo(file + QStringLiteral("-journal")).size() > 0;
    // Here only a file shorter than its page count fails: 10 pages of 4096 need 40960 bytes, so
    // 36864 is damaged, while a longer file passes.
    return !(pagesValid && pages > 0 && !journal && size < pages * pageSize);
}

QString setAsideDamagedCookies(const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    const QString cookies = dir.filePath(QLatin1String(kCookies));
    if (cookieDatabaseIntact(cookies))
        return QString();
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("%1.damaged-%2").arg(QLatin1String(kCookies), stamp);
    // Databases set aside within the same second get -2, -3 and so on. The journal's name must be
    // free as well, so that the pair keeps matching names.
    for (int n = 2; dir.exists(name) || dir.exists(name + QStringLiteral("-journal")); ++n)
        name = QStringLiteral("%1.damaged-%2-%3").arg(QLatin1String(kCookies), stamp).arg(n);
    if (!QFile::rename(cookies, dir.filePath(name)))
        return QString();
    // Its journal belongs to it: replayed into a new database it would spoil that one too.
    const QString journal = cookies + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        QFile::rename(journal, dir.filePath(name + QStringLiteral("-journal")));
    return name;
}

bool writable(const QString& folder)
{
    const QFileInfo info(folder);
    // A missing folder is created here, so a yes also means that it now exists.
    if (!info.exists())
        return QDir().mkpath(folder);
    // A real write: permissions alone miss read-only mounts and ACLs.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    if (!probe.open())
        return false;
    const QFileInfo cookies(QDir(folder).filePath(QLatin1String(kCookies)));
    if (!cookies.exists())
        return true;
    QFile file(cookies.filePath());
    return file.open(QIODevice::ReadWrite);
}

bool copyProfile(const QString& from, const QString& to)
{
    bool complete = true;
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (rebuildable(entry.fileName()))
                continue;
            // The old value of complete stands last, here and below, so that one failure does not
            // stop later entries from being copied.
            complete = QDir().mkpath(target) && copyProfile(entry.filePath(), target) && complete;
        } else {
            complete = QFile::copy(entry.filePath(), target) && complete;
            // QFile::copy carries the source's permissions over; without this a read-only file
            // would stay unwritable in the copy.
            QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    return complete;
}

PreparedFolder prepareFolder(const QString& folder)
{
    if (writable(folder)) {
        const QString setAside = setAsideDamagedCookies(folder);
        if (!setAside.isEmpty())
            qWarning("velmora: the profile's cookie database was damaged; kept as %s", qPrintable(setAside));
        return {folder, nullptr};
    }
    auto run =
        std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("velmora-profile-XXXXXX")));
    if (!run->isValid())
        return {folder, nullptr};  // nowhere to put it: the engine runs on the folder as it is
    const QString data = run->filePath(QStringLiteral("data"));
    // An incomplete copy only warns; the run goes on with what was copied.
    if (!QDir().mkpath(data) || !copyProfile(folder, data))
        qWarning("velmora: the profile could not be copied whole for this run");
    setAsideDamagedCookies(data);
    qWarning("velmora: the profile folder %s cannot be written; this run uses a copy in %s", qPrintable(folder),
             qPrintable(data));
    // Whoever gets the result must keep run alive while the engine uses data, since destroying the
    // QTemporaryDir deletes the folder.
    return {data, std::move(run)};
}

}  // namespace velmora::profile_storage
