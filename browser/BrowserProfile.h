#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The one persistent engine profile both windows share, so cookies and cache
// outlive a run like a normal browser's. Pages must be gone before release().
// Each running client has a profile of its own (see ProfileSlot): the first
// keeps "velmora", clients running beside it get "velmora-2" and so on.
class BrowserProfile {
public:
    // Destroys the profile; call after every page using it has been deleted.
    static void release();
    // Clears the profile's HTTP cache; cookies are kept. The engine gives no
    // completion signal: this runs the event loop until the entries it had on
    // disk are gone. False when they were not within the limit.
    static bool clearHttpCache(int timeoutMs = 30000);
    // The HTTP cache's entry files on disk now.
    static QStringList httpCacheEntries();
    // The folder that holds the named profiles' folders and their locks.
    static QString profilesFolder();
    // Which profile this client claimed: 0 the usual one (with the saved
    // login), n > 0 the one beside it ("velmora-<n + 1>"), -1 one that keeps
    // nothing (every profile is in use by other clients).
    static int slot();
    // Whether logins made in this run are there at the next start: not with
    // a profile that keeps nothing, nor when the profile's folder cannot be
    // written (the run then works on a copy of it with the saved login).
    static bool keepsNewLogins();
};

}  // namespace velmora
