// URL cache walk (scripted and real WinINet) and the Flash cache clean.
#include "TestRunner.h"

#include "system/CacheServices.h"
#include "system/win32/UrlCacheWalk.h"

#include <shlobj.h>
#include <winioctl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace velmora::sys;
using velmora::test::Note;

namespace {

// ---- a scripted URL cache --------------------------------------------------

struct FakeEntry {
    std::wstring url;
    DWORD type = NORMAL_CACHE_ENTRY;
    DWORD extra = 0;      // header bytes that make the entry's information larger
    DWORD failWith = 0;   // the call that would return this entry fails with this error
    DWORD bogusSize = 0;  // too-small-buffer answer that asks for no more room
};

// Plays back a list of entries through the four functions of UrlCacheApi and records how the walk
// uses them. The functions capture this object, so it must stay alive and in place while the Api
// result is in use. All of them share one position, so findNext continues where findFirst stopped.
class FakeCache {
public:
    explicit FakeCache(std::vector<FakeEntry> entries) : entries_(std::move(entries)) {}

    win32::UrlCacheApi Api()
    {
        win32::UrlCacheApi api;
        // A handle is returned only when an entry was delivered. On failure the caller gets null
        // and the error code that Fill set.
        api.findFirst = [this](LPCWSTR pattern, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) -> HANDLE {
            ++findFirstCalls;
            if (pattern)
                ++patternsGiven;
            return Fill(entry, size) ? kHandle : nullptr;
        };
        // A wrong handle, or a call after close, is counted rather than refused, so the walk goes
        // on and the test sees the count.
        api.findNext = [this](HANDLE handle, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) -> BOOL {
            if (handle != kHandle || closes > 0)
                ++misuse;
            return Fill(entry, size);
        };
        api.deleteEntry = [this](LPCWSTR url) -> BOOL {
            if (closes > 0)
                ++misuse;  // deletions happen while the enumeration is open
            deleted.push_back(url);
            return FALSE;  // a failed deletion must not stop the walk
        };
        api.close = [this](HANDLE handle) -> BOOL {
            if (handle != kHandle)
                ++misuse;
            ++closes;
            return TRUE;
        };
        return api;
    }

    // Any non-null value would do, since it is only compared and never reaches the real WinINet.
    static inline const HANDLE kHandle = reinterpret_cast<HANDLE>(0x5150);
    std::vector<std::wstring> deleted;
    std::vector<DWORD> offered;  // buffer sizes the walk offered, in order
    int findFirstCalls = 0;
    int patternsGiven = 0;
    int closes = 0;
    int misuse = 0;
    int structSizeMismatches = 0;

private:
    // Follows the WinINet convention: a buffer that is too small gets the required size and
    // ERROR_INSUFFICIENT_BUFFER, and the position stays, so a retry with more room receives the
    // same entry.
    BOOL Fill(LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size)
    {
        offered.push_back(*size);
        // Two values are accepted for the structure size: the whole buffer's size or that of the
        // fixed structure. It is read before anything else, so the caller must set it before every
        // call.
        if (entry->dwStructSize != *size && entry->dwStructSize != sizeof(INTERNET_CACHE_ENTRY_INFOW))
            ++structSizeMismatches;
        // An empty script ends here on the very first call, so findFirst returns null with
        // ERROR_NO_MORE_ITEMS.
        if (position_ >= entries_.size()) {
            SetLastError(ERROR_NO_MORE_ITEMS);
            return FALSE;
        }
        const FakeEntry& e = entries_[position_];
        // The position does not move, so asking again would fail again and the entries behind it
        // stay out of reach.
        if (e.failWith) {
            SetLastError(e.failWith);
            return FALSE;
        }
        // With 100, the answer is less than the 4096 bytes first offered. A walk that retried on
        // the error code alone would never get past this entry.
        if (e.bogusSize) {
            *size = e.bogusSize;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        const DWORD urlBytes = static_cast<DWORD>((e.url.size() + 1) * sizeof(wchar_t));
        // For the 27-character URL of big.swf the text takes (27 + 1) * 2 = 56 bytes, so with 9000
        // extra the entry needs the structure plus 9056 bytes.
        const DWORD required = sizeof(INTERNET_CACHE_ENTRY_INFOW) + urlBytes + e.extra;
        if (*size < required) {
            *size = required;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // The pattern keeps the bytes behind the structure from being zero by chance; the
        // structure itself is then cleared, so unset fields read as zero or null.
        std::memset(entry, 0xCD, required);
        std::memset(entry, 0, sizeof(INTERNET_CACHE_ENTRY_INFOW));
        entry->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
        entry->CacheEntryType = e.type;
        // The URL lies in the caller's buffer right behind the structure, so the pointer is good
        // only until that buffer is refilled or reallocated.
        entry->lpszSourceUrlName = reinterpret_cast<LPWSTR>(reinterpret_cast<char*>(entry) + sizeof *entry);
        std::memcpy(entry->lpszSourceUrlName, e.url.c_str(), urlBytes);
        *size = required;
        ++position_;
        return TRUE;
    }

    std::vector<FakeEntry> entries_;
    std::size_t position_ = 0;
};

// Equal neighbours are allowed, and a list of zero or one size passes.
bool NeverShrinks(const std::vector<DWORD>& sizes)
{
    for (std::size_t i = 1; i < sizes.size(); ++i)
        if (sizes[i] < sizes[i - 1])
            return false;
    return true;
}

using Urls = std::vector<std::wstring>;

}  // namespace

TEST_CASE(UrlCacheWalkEmptyCache)
{
    FakeCache cache({});
    win32::ClearUrlCacheWith(cache.Api());
    CHECK_EQ(cache.findFirstCalls, 1);
    CHECK(cache.deleted.empty());
    CHECK_EQ(cache.closes, 0);  // no handle was ever obtained
    REQUIRE(!cache.offered.empty());
    CHECK_EQ(cache.offered.front(), DWORD(4096));
}

// The second cookie carries the normal flag too, so the cookie type has to be tested as a bit and
// not by equality. Each deletion reports failure, yet all three other entries must still be
// reached.
TEST_CASE(UrlCacheWalkDeletesAllButCookies)
{
    FakeCache cache({
        {L"http://velmora.test/a.html"},
        {L"Cookie:player@velmora.test/", COOKIE_CACHE_ENTRY},
        {L"http://velmora.test/big.swf", NORMAL_CACHE_ENTRY, 9000},
        {L"Cookie:player@other.test/", COOKIE_CACHE_ENTRY | NORMAL_CACHE_ENTRY, 5000},
        {L"http://velmora.test/b.js", STICKY_CACHE_ENTRY},
    });
    win32::ClearUrlCacheWith(cache.Api());
    CHECK(cache.deleted ==
          Urls({L"http://velmora.test/a.html", L"http://velmora.test/big.swf", L"http://velmora.test/b.js"}));
    CHECK_EQ(cache.closes, 1);
    CHECK_EQ(cache.findFirstCalls, 1);
    CHECK_EQ(cache.patternsGiven, 0);
    CHECK_EQ(cache.misuse, 0);
    CHECK_EQ(cache.structSizeMismatches, 0);
    CHECK_EQ(cache.offered.front(), DWORD(4096));
    // The last call is the one that finds no more items, so its size shows that the grown buffer
    // was kept to the end.
    CHECK_MSG(cache.offered.back() > 9000, "the large entry was fetched again with room for it");
    CHECK(NeverShrinks(cache.offered));
}

// The first findFirst yields no handle, only a size; the second delivers the huge entry, and the
// small one then comes from findNext with the same handle.
TEST_CASE(UrlCacheWalkFirstEntryTooLarge)
{
    FakeCache cache({{L"http://velmora.test/huge", NORMAL_CACHE_ENTRY, 20000}, {L"http://velmora.test/small"}});
    win32::ClearUrlCacheWith(cache.Api());
    CHECK(cache.deleted == Urls({L"http://velmora.test/huge", L"http://velmora.test/small"}));
    CHECK_EQ(cache.findFirstCalls, 2);  // no handle yet, so the first call is repeated
    CHECK_EQ(cache.closes, 1);
    CHECK_EQ(cache.misuse, 0);
}

// In both cases the first entry is delivered and deleted and the second stops the walk. The handle
// is open by then, so it must be closed exactly once, and the third URL of the first case must
// stay.
TEST_CASE(UrlCacheWalkStopsAtAnErrorAndStillCloses)
{
    struct Case {
        const char* what;
        std::vector<FakeEntry> entries;
        Urls deleted;
    };
    const Case cases[] = {
        {"access denied mid-walk",
         {{L"http://a.test/1"}, {L"http://a.test/2", NORMAL_CACHE_ENTRY, 0, ERROR_ACCESS_DENIED}, {L"http://a.test/3"}},
         {L"http://a.test/1"}},
        {"too-small answer that asks for no more room",
         {{L"http://a.test/1"}, {L"http://a.test/2", NORMAL_CACHE_ENTRY, 0, 0, 100}},
         {L"http://a.test/1"}},
    };
    for (const Case& c : cases) {
        FakeCache cache(c.entries);
        win32::ClearUrlCacheWith(cache.Api());
        CHECK_MSG(cache.deleted == c.deleted, c.what);
        CHECK_MSG(cache.closes == 1, c.what);
        CHECK_MSG(cache.misuse == 0, c.what);
    }
    // Here the error comes before any handle exists, so there is nothing to close.
    FakeCache failsAtOnce({{L"http://a.test/1", NORMAL_CACHE_ENTRY, 0, ERROR_ACCESS_DENIED}});
    win32::ClearUrlCacheWith(failsAtOnce.Api());
    CHECK_EQ(failsAtOnce.closes, 0);
    CHECK(failsAtOnce.deleted.empty());
}

// ---- the real WinINet cache ----------------------------------------------------

namespace {

// Asks with no buffer: for an existing entry the call fails for lack of room, which proves it is
// there, while a missing entry fails with another error.
bool InCache(const std::wstring& url)
{
    DWORD size = 0;
    if (GetUrlCacheEntryInfoW(url.c_str(), nullptr, &size))
        return true;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// WinINet needs this order: create chooses the file name, the content is written there, and commit
// makes the entry visible under its URL.
bool AddToCache(const std::wstring& url, DWORD type, const std::wstring& headers)
{
    wchar_t file[MAX_PATH] = {};
    if (!CreateUrlCacheEntryW(url.c_str(), 0, L"htm", file, 0))
        return false;
    // The stream is a temporary, closed at the end of this statement, so the content is on disk
    // before the commit.
    std::ofstream(fs::path(file), std::ios::binary) << "<html>cached</html>";
    FILETIME never{};
    return CommitUrlCacheEntryW(url.c_str(), file, never, never, type,
                                headers.empty() ? nullptr : const_cast<LPWSTR>(headers.c_str()),
                                static_cast<DWORD>(headers.size()), L"htm", nullptr) != FALSE;
}

// Whether a plain walk of the system cache lists this URL at all.
bool ListedByWalk(const std::wstring& url)
{
    // 64-bit elements give the buffer the alignment the structure needs; 8192 of them make 65536
    // bytes.
    std::vector<std::uint64_t> buffer(8192);
    auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    DWORD size = static_cast<DWORD>(buffer.size() * 8);
    HANDLE find = FindFirstUrlCacheEntryW(nullptr, entry, &size);
    bool found = false;
    while (find && !found) {
        found = entry->lpszSourceUrlName && url == entry->lpszSourceUrlName;
        // Each call overwrites size with the entry's own, so the full capacity has to be restored
        // before the next one.
        size = static_cast<DWORD>(buffer.size() * 8);
        if (!FindNextUrlCacheEntryW(find, entry, &size))
            break;
    }
    if (find)
        FindCloseUrlCache(find);
    return found;
}

}  // namespace

TEST_CASE(SystemUrlCacheKeepsOnlyCookies)
{
    const std::wstring page = L"http://velmora.test/launcher/index.html";
    const std::wstring bigPage = L"http://velmora.test/game/loader.swf";
    const std::wstring unicodePage = L"http://velmora.test/%E6%B8%B8%E6%88%8F/页面.html";
    const std::wstring cookie = L"Cookie:player@velmora.test/";

    // Headers bigger than the first buffer make this entry's information exceed it.
    std::wstring bigHeaders = L"HTTP/1.1 200 OK\r\nX-Filler: ";
    // 6000 characters exceed the walk's first 4096 bytes even at one byte per character.
    bigHeaders.append(6000, L'x');
    bigHeaders += L"\r\n\r\n";

    REQUIRE(AddToCache(page, NORMAL_CACHE_ENTRY, L"HTTP/1.1 200 OK\r\n\r\n"));
    REQUIRE(AddToCache(bigPage, NORMAL_CACHE_ENTRY, bigHeaders));
    // Non-ASCII URLs and cookie entries depend on the cache implementation, so a refusal leads to
    // a note and skips the related check instead of failing the test.
    const bool unicodeAdded = AddToCache(unicodePage, NORMAL_CACHE_ENTRY, {});
    const bool cookieAdded = AddToCache(cookie, COOKIE_CACHE_ENTRY, {});
    REQUIRE(InCache(page));
    REQUIRE(InCache(bigPage));
    if (!cookieAdded || !InCache(cookie))
        Note("could not place a cookie entry in this cache");
    else if (!ListedByWalk(cookie))
        Note("cookie entries are not listed by the walk here");
    if (!unicodeAdded)
        Note("no non-ASCII URL accepted by this cache");

    ClearSystemUrlCache();

    CHECK(!InCache(page));
    CHECK(!InCache(bigPage));
    if (unicodeAdded)
        CHECK(!InCache(unicodePage));
    if (cookieAdded)
        CHECK(InCache(cookie));

    ClearSystemUrlCache();  // an empty walk ends quietly
    CHECK(!InCache(page));
}

// ---- Flash cache -------------------------------------------------------------------

namespace {

void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A missing file reads as an empty string, so comparing with the expected content also detects
// deletion.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A directory that doesn't exist gives false, so the checks using this demand that the folder
// itself survives the cleaning.
bool IsEmptyDir(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_directory(dir, ec) && fs::is_empty(dir, ec);
}

// The process id keeps parallel runs apart, and removing the directory first clears leftovers from
// an earlier process with the same id.
fs::path FreshTempDir(const std::wstring& name)
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const fs::path dir = fs::path(temp) / (name + L"-" + std::to_wstring(GetCurrentProcessId()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

// The attributes are those of the link itself, not of its target. The invalid value has all bits
// set, so it must be ruled out before the flag is tested.
bool IsReparsePoint(const fs::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Mount-point reparse data, as the I/O manager expects it.
struct MountPointData {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    // Offsets and lengths are in bytes, counted from the start of path.
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
    WCHAR path[512];
};

// Turns a new, empty directory into a mount point. On failure the directory is removed again, so
// nothing is left at that path.
bool MakeJunction(const fs::path& at, const fs::path& target)
{
    if (!CreateDirectoryW(at.c_str(), nullptr))
        return false;
    // Opening a directory needs backup semantics; the other flag opens the directory itself
    // instead of following a reparse point.
    HANDLE dir = CreateFileW(at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool ok = false;
    if (dir != INVALID_HANDLE_VALUE) {
        // The target is stored as an NT path, hence the prefix, so it must be absolute.
        const std::wstring substitute = L"\\??\\" + target.wstring();
        MountPointData data{};
        data.tag = IO_REPARSE_TAG_MOUNT_POINT;
        data.substituteOffset = 0;
        data.substituteLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
        data.printOffset = static_cast<WORD>(data.substituteLength + sizeof(WCHAR));
        data.printLength = 0;
        std::memcpy(data.path, substitute.c_str(), data.substituteLength);
        // Counts the four offset and length words (8 bytes), the path and two terminators. A
        // 20-character path has length 40, print offset 42 and data length 52; the call passes 60,
        // adding the 8 bytes of tag, length and reserved word.
        data.dataLength = static_cast<WORD>(8 + data.substituteLength + 2 * sizeof(WCHAR));
        DWORD returned = 0;
        ok = DeviceIoControl(dir, FSCTL_SET_REPARSE_POINT, &data, data.dataLength + 8, nullptr, 0, &returned, nullptr);
        CloseHandle(dir);
    }
    if (!ok || !IsReparsePoint(at)) {
        RemoveDirectoryW(at.c_str());
        return false;
    }
    return true;
}

// A directory link by whatever means this system offers; false if none.
bool MakeDirectoryLink(const fs::path& at, const fs::path& target)
{
    if (CreateSymbolicLinkW(at.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        IsReparsePoint(at))
        return true;
    // Clears whatever the first attempt left, because MakeJunction fails when the directory
    // already exists.
    RemoveDirectoryW(at.c_str());
    return MakeJunction(at, target);
}

struct FlashTree {
    // Only computes paths and creates nothing. The members are initialized in declaration order,
    // so player must stay declared before the two built from it.
    explicit FlashTree(const fs::path& base)
        : player(base / L"Macromedia" / L"Flash Player"),
          shared(player / L"#SharedObjects"),
          sys(player / L"macromedia.com" / L"support" / L"flashplayer" / L"sys")
    {
    }
    fs::path player, shared, sys;
};

}  // namespace

TEST_CASE(FlashCacheEmptiesOnlyItsFolders)
{
    const fs::path base = FreshTempDir(L"velmora-flash");
    const FlashTree tree(base);
    const fs::path outside = base / L"outside";
    Write(outside / L"keep.txt", "keep");
    Write(tree.shared / L"K3Y9" / L"velmora.test" / L"game.swf" / L"save.sol", "sol");
    Write(tree.shared / L"K3Y9" / L"游戏.test" / L"存档.sol", "sol");
    Write(tree.shared / L"locked.sol", "ro");
    // Windows refuses to delete a read-only file, so the cleaning has to deal with the attribute
    // for the folder to end up empty.
    SetFileAttributesW((tree.shared / L"locked.sol").c_str(), FILE_ATTRIBUTE_READONLY);
    Write(tree.sys / L"settings.sol", "s");
    Write(tree.sys / L"#velmora.test" / L"settings.sol", "s");
    // Lies beside the two cleaned folders under the same parent, so it shows that the cleaning
    // goes no higher.
    Write(tree.player / L"Logs" / L"flashlog.txt", "log");

    CHECK(ClearFlashCacheIn(base));

    CHECK(IsEmptyDir(tree.shared));
    CHECK(IsEmptyDir(tree.sys));
    CHECK_EQ(Read(tree.player / L"Logs" / L"flashlog.txt"), std::string("log"));
    CHECK_EQ(Read(outside / L"keep.txt"), std::string("keep"));

    const fs::path bare = FreshTempDir(L"velmora-flash-none");
    CHECK(ClearFlashCacheIn(bare));  // no cache is a clean cache
    CHECK(IsEmptyDir(bare));
}

// Both links lead to files outside the cache. The links must go while their targets keep their
// content, which a recursive delete that follows links would destroy.
TEST_CASE(FlashCacheRemovesLinksAsLinks)
{
    const fs::path base = FreshTempDir(L"velmora-flash-links");
    const FlashTree tree(base);
    const fs::path outside = base / L"outside";
    Write(outside / L"keep.txt", "keep");
    Write(outside / L"sub" / L"deep.txt", "deep");
    // The parent folders must exist first, as creating a link does not create them.
    fs::create_directories(tree.shared);
    fs::create_directories(tree.sys);
    if (!MakeDirectoryLink(tree.shared / L"to-outside", outside)) {
        Note("skipped: this system makes neither symbolic links nor junctions");
        return;
    }
    REQUIRE(MakeDirectoryLink(tree.sys / L"deeper", outside / L"sub"));

    CHECK(ClearFlashCacheIn(base));

    CHECK(IsEmptyDir(tree.shared));
    CHECK(IsEmptyDir(tree.sys));
    CHECK_EQ(Read(outside / L"keep.txt"), std::string("keep"));
    CHECK_EQ(Read(outside / L"sub" / L"deep.txt"), std::string("deep"));

    // A cache folder that is itself a link is not cleaned through.
    const fs::path linked = FreshTempDir(L"velmora-flash-linked");
    const FlashTree other(linked);
    fs::create_directories(other.player);
    REQUIRE(MakeDirectoryLink(other.shared, outside));
    CHECK(!ClearFlashCacheIn(linked));  // what is behind the link is still there
    CHECK_EQ(Read(outside / L"keep.txt"), std::string("keep"));
}

// Works on the real profile: both folders are emptied completely, including anything that was
// there before the test.
TEST_CASE(FlashCacheOfTheCurrentUser)
{
    PWSTR roaming = nullptr;
    REQUIRE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)));
    const FlashTree tree{fs::path(roaming)};
    // The path has already been copied into the tree, so the shell's string can be released here.
    CoTaskMemFree(roaming);
    Write(tree.shared / L"K3Y9" / L"velmora.test" / L"a.sol", "sol");
    Write(tree.sys / L"settings.sol", "s");

    CHECK(ClearFlashCache());

    CHECK(IsEmptyDir(tree.shared));
    CHECK(IsEmptyDir(tree.sys));
}
