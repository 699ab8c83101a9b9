/*
 * Tries the numbered lock files from slot 0 upward and wraps the first lock it gets in an object
 * that owns it, so the claim ends with that object.
 */
#include "browser/ProfileSlot.h"

#include "system/FileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace velmora {

QString ProfileSlot::nameOf(int slot)
{
    return slot == 0 ? QStringLiteral("velmora") : QStringLiteral("velmora-%1").arg(slot + 1);
}

std::unique_ptr<ProfileSlot> ProfileSlot::claim(const QString& folder, int slotCount)
{
    // The lock files need the folder to exist. Failing here gives null too, so a caller cannot
    // tell it from all slots being held.
    if (!QDir().mkpath(folder))
        return nullptr;
    for (int slot = 0; slot < slotCount; ++slot) {
        const QString file = QDir(folder).filePath(nameOf(slot) + QStringLiteral(".lock"));
        if (std::unique_ptr<sys::FileLock> lock = sys::FileLock::tryLock(file.toStdString())) {
            lock->note(QStringLiteral("%1\n%2\n")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QSysInfo::machineHostName())
                           .toStdString());
            return std::unique_ptr<ProfileSlot>(new ProfileSlot(slot, std::move(lock)));
        }
    }
    return nullptr;
}

ProfileSlot::ProfileSlot(int slot, std::unique_ptr<sys::FileLock> lock) : m_slot(slot), m_lock(std::move(lock)) {}

// Defined here, where FileLock is a complete type, because the unique_ptr has to delete it.
ProfileSlot::~ProfileSlot() = default;

}  // namespace velmora
