#include "system/CacheServices.h"
#include "system/win32/KnownFolder.h"
#include "system/win32/UrlCacheWalk.h"

#include <shlobj.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace velmora::sys {
namespace win32 {
namespace {

class CacheEnumeration {
public:
    explicit CacheEnumeration(const UrlCacheApi& api) : api_(api) {}
    ~CacheEnumeration()
    {
        if (handle_)
            api_.close(handle_);
    }
    CacheEnumeration(const CacheEnumeration&) = delete;
    CacheEnumeration& operator=(const CacheEnumeration&) = delete;

    // One fetch into `entry` of `size` bytes: the first or the next entry.
    // Returns 0 or the error, and the size the call reported in `size`.
    DWORD Fetch(INTERNET_CACHE_ENTRY_INFOW* entry, DWORD& size)
    {
        bool ok;
        if (!handle_) {
            handle_ = api_.findFirst(nullptr, entry, &size);
            ok = handle_ != nullptr;
        } else {
            ok = api_.findNext(handle_, entry, &size) != FALSE;
        }
        return ok ? ERROR_SUCCESS : GetLastError();
    }

private:
    const UrlCacheApi& api_;
    HANDLE handle_ = nullptr;
};

}  // namespace

void ClearUrlCacheWith(const UrlCacheApi& api)
{
    CacheEnumeration walk(api);
    std::unique_ptr<std::uint64_t[]> buffer;  // 8-byte aligned for the entry's pointers
    DWORD bufferSize = kFirstEntryBufferSize;
    DWORD status = ERROR_INSUFFICIENT_BUFFER;
    auto entry = [&] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.get()); };

    for (;;) {
        DWORD reported = bufferSize;
        if (status == ERROR_SUCCESS) {
            if (!(entry()->CacheEntryType & COOKIE_CACHE_ENTRY) && entry()->lpszSourceUrlName)
                api.deleteEntry(entry()->lpszSourceUrlName);
            status = walk.Fetch(entry(), reported);
        } else if (status == ERROR_INSUFFICIENT_BUFFER) {
            buffer.reset();
            buffer.reset(new std::uint64_t[(bufferSize + 7) / 8]());
            entry()->dwStructSize = bufferSize;
            status = walk.Fetch(entry(), reported);
        } else {
            return;  // end of the list or a real error; the handle closes itself
        }
        if (status == ERROR_INSUFFICIENT_BUFFER) {
            // A call that asks for no more room than it had would loop forever.
            if (reported <= bufferSize)
                return;
            bufferSize = reported;
        }
    }
}

UrlCacheApi SystemUrlCacheApi()
{
    UrlCacheApi api;
    api.findFirst = [](LPCWSTR pattern, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
        return FindFirstUrlCacheEntryW(pattern, entry, size);
    };
    api.findNext = [](HANDLE handle, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
        return FindNextUrlCacheEntryW(handle, entry, size);
    };
    api.deleteEntry = [](LPCWSTR url) { return DeleteUrlCacheEntryW(url); };
    api.close = [](HANDLE handle) { return FindCloseUrlCache(handle); };
    return api;
}

}  // namespace win32

namespace {

constexpr int kMaxDepth = 64;

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
    Handle& operator=(Handle&&) = delete;
    Handle(const Handle&) = delete;
    void reset()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// Long-path form, so deep cache trees are reachable.
std::wstring Extended(const std::wstring& path)
{
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    return path;
}

// Opens the item itself, never what a link or junction points at. Without
// delete sharing nobody can rename or replace it while the handle lives.
Handle OpenItself(const std::wstring& path, DWORD access)
{
    return Handle(CreateFileW(Extended(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool Attributes(const Handle& h, DWORD& attributes)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info))
        return false;
    attributes = info.dwFileAttributes;
    return true;
}

void ClearContents(const std::wstring& dir, int depth);

void RemoveItem(const std::wstring& path, int depth)
{
    DWORD attributes = 0;
    {
        // Held while its contents go, so the folder cannot be swapped for a
        // link meanwhile; without delete access, so listing it is not blocked.
        Handle look = OpenItself(path, FILE_READ_ATTRIBUTES);
        if (!look.valid() || !Attributes(look, attributes))
            return;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            if (depth >= kMaxDepth)
                return;
            ClearContents(path, depth + 1);
        }
    }
    // Whatever stands there now is removed itself: a link never takes its target along.
    Handle item = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!item.valid() || !Attributes(item, attributes))
        return;
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) ? (attributes & ~FILE_ATTRIBUTE_READONLY)
                                                                       : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(item.get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(item.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return;
    // Fallback by name; both calls remove a link or junction itself.
    item.reset();
    if (directory)
        RemoveDirectoryW(Extended(path).c_str());
    else
        DeleteFileW(Extended(path).c_str());
}

void ClearContents(const std::wstring& dir, int depth)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search =
        FindFirstFileExW(Extended(dir + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const std::wstring& name : names)
        RemoveItem(dir + L"\\" + name, depth);
}

// What is left in a folder after its clean.
bool IsEmptyFolder(const std::wstring& dir)
{
    WIN32_FIND_DATAW found{};
    HANDLE search =
        FindFirstFileExW(Extended(dir + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool empty = true;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            empty = false;
    } while (empty && FindNextFileW(search, &found));
    FindClose(search);
    return empty;
}

fs::path RoamingAppData()
{
    return win32::KnownFolder(FOLDERID_RoamingAppData);
}

}  // namespace

void ClearSystemUrlCache()
{
    try {
        win32::ClearUrlCacheWith(win32::SystemUrlCacheApi());
    } catch (...) {
    }
}

bool ClearFlashCacheIn(const fs::path& base)
{
    if (base.empty())
        return false;
    bool clean = true;
    try {
        static const std::vector<std::vector<std::wstring>> kFolders = {
            {L"Macromedia", L"Flash Player", L"#SharedObjects"},
            {L"Macromedia", L"Flash Player", L"macromedia.com", L"support", L"flashplayer", L"sys"},
        };
        for (const auto& parts : kFolders) {
            // Every folder from the base down is held open and checked to be a
            // real folder, so none can be swapped for a link mid-way.
            std::vector<Handle> held;
            std::wstring path = base.native();
            while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
                path.pop_back();
            bool usable = true;
            for (const std::wstring& part : parts) {
                path += L"\\";
                path += part;
                Handle h = OpenItself(path, FILE_READ_ATTRIBUTES);
                DWORD attributes = 0;
                if (!h.valid()) {
                    // Not there at all is clean; anything else stands in the way.
                    const DWORD error = GetLastError();
                    clean = clean && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
                    usable = false;
                    break;
                }
                if (!Attributes(h, attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
                    (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    clean = false;
                    usable = false;
                    break;
                }
                held.push_back(std::move(h));
            }
            if (usable) {
                ClearContents(path, 0);
                clean = IsEmptyFolder(path) && clean;
            }
        }
    } catch (...) {
        return false;
    }
    return clean;
}

bool ClearFlashCache()
{
    return ClearFlashCacheIn(RoamingAppData());
}

}  // namespace velmora::sys
