/*
 * Creates a shell link to a program on the desktop, named after the program's file.
 * CreateDesktopShortcutIn skips a program that already lies in the desktop folder, derives the
 * name with LinkNameFor and passes it to WriteDesktopLinkIn, which checks it and builds the link's
 * path. SaveLink then does the COM work. Creating a link is best effort: a COM failure or an
 * exception ends the attempt without being reported to the caller.
 */
#include "system/DesktopShortcut.h"
#include "system/win32/KnownFolder.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace velmora::sys {
namespace {

constexpr std::size_t kMaxNameCharacters = 200;
constexpr std::size_t kDroppedCharacters = 4;  // ".exe"
constexpr std::size_t kMaxComponentUnits = 255;

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Offsets of each character's first UTF-16 unit; a surrogate pair is one character.
std::vector<std::size_t> CharacterStarts(const std::wstring& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        starts.push_back(i);
        // Both halves must be present to count as a pair; a lone surrogate is a character of its
        // own.
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
    }
    return starts;
}

template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (p_)
            p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return p_; }
    Interface* get() const { return p_; }
    // For calls that store a new reference. Use it only while the pointer is empty, since a
    // reference already held would be overwritten without a Release.
    void** out() { return reinterpret_cast<void**>(&p_); }

private:
    Interface* p_ = nullptr;
};

class ComApartment {
public:
    ComApartment()
    {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE, meaning COM was already initialized on this thread, also succeeds and needs its
        // own CoUninitialize.
        balanced_ = SUCCEEDED(hr);
        // A thread already in the multithreaded apartment can use the shell
        // link object just as well; only the balancing call is skipped then.
        usable_ = balanced_ || hr == RPC_E_CHANGED_MODE;
    }
    ~ComApartment()
    {
        if (balanced_)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool usable() const { return usable_; }

private:
    bool balanced_ = false;
    bool usable_ = false;
};

void SaveLink(const fs::path& linkFile, const fs::path& target, const NativeString& description, const fs::path& icon)
{
    // Declared before the COM pointers so that it is destroyed after them: their Release calls
    // must run before CoUninitialize.
    ComApartment apartment;
    if (!apartment.usable())
        return;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.out())))
        return;
    link->SetPath(target.c_str());
    link->SetDescription(description.c_str());
    link->SetShowCmd(SW_SHOW);
    if (!icon.empty())
        link->SetIconLocation(icon.c_str(), 0);
    // Saving goes through a second interface of the same link object, so the properties set above
    // are what gets written.
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.out())))
        return;
    // The name goes over whole, however long: never saved under a cut name.
    file->Save(linkFile.c_str(), TRUE);
}

}  // namespace

fs::path RunningProgram()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut, so only a smaller one is
        // accepted.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        // Doubling from 260 units reaches 33280 after seven rounds; if even that is too small, the
        // result is empty.
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

fs::path DesktopDirectory()
{
    return win32::KnownFolder(FOLDERID_Desktop);
}

// The file name without its last four characters, whatever they are: "Tool.exe" gives "Tool". A
// name of four characters or fewer gives an empty result.
NativeString LinkNameFor(const fs::path& program)
{
    const std::wstring& path = program.native();
    std::size_t start = path.size();
    while (start > 0 && !IsSeparator(path[start - 1]))
        --start;
    std::wstring name = path.substr(start);
    std::vector<std::size_t> starts = CharacterStarts(name);
    // The cap comes before the ending is dropped, so a name of 205 characters is cut to 200 and
    // ends up with 196. Cutting at character starts keeps surrogate pairs whole.
    if (starts.size() > kMaxNameCharacters) {
        name.resize(starts[kMaxNameCharacters]);
        starts.resize(kMaxNameCharacters);
    }
    if (starts.size() <= kDroppedCharacters)
        return {};
    name.resize(starts[starts.size() - kDroppedCharacters]);
    return name;
}

bool WriteDesktopLinkIn(const fs::path& desktopDir, const fs::path& target, const NativeString& description,
                        const NativeString& linkName, const fs::path& icon)
{
    // False means only that there is no desktop folder; true does not promise that a link was
    // written.
    if (desktopDir.empty())
        return false;
    try {
        for (wchar_t c : linkName)
            if (IsSeparator(c))
                return true;  // a name, not a path: nothing outside the desktop folder
        // No file system keeps a longer name, and a shorter one would be a cut.
        if (linkName.size() + 4 > kMaxComponentUnits)
            return true;
        // A folder such as "C:\" already ends in a separator and gets no second one.
        std::wstring linkFile = desktopDir.native();
        if (!linkFile.empty() && !IsSeparator(linkFile.back()))
            linkFile += L'\\';
        linkFile += linkName;
        linkFile += L".lnk";
        SaveLink(linkFile, target, description, icon);
    } catch (...) {
    }
    return true;
}

void CreateDesktopShortcutIn(const fs::path& desktopDir, const fs::path& program, const fs::path& icon)
{
    try {
        const std::wstring& path = program.native();
        if (path.empty() || desktopDir.empty())
            return;
        std::size_t separator = path.size();
        while (separator > 0 && !IsSeparator(path[separator - 1]))
            --separator;
        // For "C:\Apps\Tool.exe" the separator index is 8, and taking 7 units leaves "C:\Apps". A
        // bare file name leaves the folder empty.
        std::wstring folder = path.substr(0, separator == 0 ? 0 : separator - 1);
        while (!folder.empty() && IsSeparator(folder.back()))
            folder.pop_back();
        const std::wstring& desktop = desktopDir.native();
        // Same folder only when spelled the same way, letter case included.
        if (CompareStringW(LOCALE_USER_DEFAULT, 0, folder.c_str(), static_cast<int>(folder.size()), desktop.c_str(),
                           static_cast<int>(desktop.size())) == CSTR_EQUAL)
            return;
        const NativeString name = LinkNameFor(program);
        WriteDesktopLinkIn(desktopDir, program, name, name, icon);
    } catch (...) {
    }
}

}  // namespace velmora::sys
