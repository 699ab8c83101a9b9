#include "browser/ProfileSlot.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace velmora {

QString ProfileSlot::nameOf(int slot)
{
    return slot == 0 ? QStringLiteral("velmora") : QStringLiteral("velmora-%1").arg(slot + 1);
}

std::unique_ptr<ProfileSlot> ProfileSlot::claim(const QString& folder, int slotCount)
{
    if (!QDir().mkpath(folder))
        return nullptr;
    for (int slot = 0; slot < slotCount; ++slot) {
        auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(nameOf(slot) + QStringLiteral(".lock")));
        // Only a lock whose owner is gone is stale: a client running for days
        // keeps its profile however old its lock file is.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0))
            return std::unique_ptr<ProfileSlot>(new ProfileSlot(slot, std::move(lock)));
    }
    return nullptr;
}

ProfileSlot::ProfileSlot(int slot, std::unique_ptr<QLockFile> lock) : m_slot(slot), m_lock(std::move(lock)) {}

ProfileSlot::~ProfileSlot()
{
    // A folder removed before the program ended (a temporary home) has no
    // lock left to let go of.
    if (m_lock && !QFileInfo::exists(m_lock->fileName()))
        (void)m_lock.release();
}

}  // namespace velmora
