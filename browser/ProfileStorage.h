#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace velmora {

// What happens to a profile's folder on disk before the engine opens it. The
// engine reads a damaged cookie database once and then fails on every write,
// and it keeps nothing it cannot write, quietly in both cases: these put the
// folder in a state the engine can use.
namespace profile_storage {

// The profile's cookie database, as the engine names it inside its folder.
inline constexpr char kCookies[] = "cookies.sqlite";

// Whether `file` looks like a whole SQLite database: its header, and as many
// pages as the header says. A missing or empty file is fine (the engine makes
// a new one).
bool cookieDatabaseIntact(const QString& file);

// Moves a damaged cookie database of `folder` (and its journal) aside as
// "<cookies>.damaged-<yyyyMMdd-HHmmss>", so the engine starts a new one the
// player's next login is kept in. The player's data is never deleted. Returns
// the name it got, empty when there was nothing to set aside or it failed.
QString setAsideDamagedCookies(const QString& folder, const QDateTime& now = QDateTime::currentDateTime());

// Whether the engine could keep what it writes in `folder`: the folder, and
// its cookie database when there is one, can be written by this process.
bool writable(const QString& folder);

// Copies what a profile keeps between runs (everything but the engine's
// rebuildable caches) from `from` into the existing folder `to`.
bool copyProfile(const QString& from, const QString& to);

// The folder the engine is to keep a profile's data in: the profile's own
// (a damaged cookie database set aside), or, when this process cannot write
// it, a copy for this run in a private temporary folder (0700), so the saved
// login is used and the engine writes where it can; the copy goes with `run`.
struct PreparedFolder {
    QString data;
    std::unique_ptr<QTemporaryDir> run;
};
PreparedFolder prepareFolder(const QString& folder);

}  // namespace profile_storage
}  // namespace velmora
