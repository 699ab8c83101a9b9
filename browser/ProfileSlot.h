#pragma once

#include <QString>

#include <memory>

namespace velmora {
namespace sys {
class FileLock;
}

// One engine profile folder is for one process at a time. Each running client
// claims a profile of a small numbered set with a lock file beside the
// profile's folder: the first free one, so a single client always keeps
// "velmora" (and its login), a second one running at the same time gets
// "velmora-2", and so on. A lock counts while its holder lives: what a client
// that died left behind, an empty or damaged lock file or one naming another
// machine is taken over.
class ProfileSlot {
public:
    static constexpr int kSlots = 8;

    // The profile name of a slot: 0 is "velmora", n is "velmora-<n + 1>".
    static QString nameOf(int slot);

    // Claims the first free slot in `folder` (where the profiles' folders
    // live); the claim holds until the object goes. No slot: every one of
    // them is held by a running client.
    static std::unique_ptr<ProfileSlot> claim(const QString& folder, int slotCount = kSlots);

    ~ProfileSlot();
    ProfileSlot(const ProfileSlot&) = delete;
    ProfileSlot& operator=(const ProfileSlot&) = delete;

    int slot() const { return m_slot; }
    QString name() const { return nameOf(m_slot); }

private:
    ProfileSlot(int slot, std::unique_ptr<sys::FileLock> lock);

    int m_slot;
    std::unique_ptr<sys::FileLock> m_lock;
};

}  // namespace velmora
