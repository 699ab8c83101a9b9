#pragma once

// Seam of the URL cache walk: the walk's rules run against any set of
// functions shaped like the WinINet cache calls.

#include <windows.h>
#include <wininet.h>

#include <functional>

namespace velmora::sys::win32 {

struct UrlCacheApi {
    std::function<HANDLE(LPCWSTR, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD)> findFirst;
    std::function<BOOL(HANDLE, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD)> findNext;
    std::function<BOOL(LPCWSTR)> deleteEntry;
    std::function<BOOL(HANDLE)> close;
};

// Size of the first entry buffer; larger entries are fetched again at the
// size the call reports.
inline constexpr DWORD kFirstEntryBufferSize = 4096;

// Deletes every entry that is not a cookie; stops quietly at the end of the
// list or at any error other than a too-small buffer.
void ClearUrlCacheWith(const UrlCacheApi& api);

UrlCacheApi SystemUrlCacheApi();

}  // namespace velmora::sys::win32
