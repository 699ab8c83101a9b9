// Desktop shortcut: naming rules, and .lnk files in the real desktop folder.
#include "TestRunner.h"

#include "system/DesktopShortcut.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace velmora::sys;
using velmora::test::Note;

namespace {

// Holds what ReadLink gets back from a .lnk file. `loaded` turns true only after the shell has
// parsed the file, so it tells an unreadable link from one whose texts are merely empty.
struct LinkInfo {
    bool loaded = false;
    std::wstring path;
    std::wstring description;
    int showCmd = 0;
};

// Opens the link through the shell's own COM object, so COM must already be initialised on the
// calling thread; the tests hold an Apartment for this. A failure at creation, QueryInterface or
// Load returns the defaults with `loaded` false.
LinkInfo ReadLink(const fs::path& file)
{
    LinkInfo info;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return info;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
            info.loaded = true;
            // One zero-filled buffer serves both calls. Assigning from c_str() stops at the first
            // null, so the unused tail never reaches `path` or `description`.
            std::wstring buffer(32768, L'\0');
            if (SUCCEEDED(link->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, SLGP_RAWPATH)))
                info.path = buffer.c_str();
            if (SUCCEEDED(link->GetDescription(buffer.data(), static_cast<int>(buffer.size()))))
                info.description = buffer.c_str();
            link->GetShowCmd(&info.showCmd);
        }
        persist->Release();
    }
    link->Release();
    return info;
}

std::string FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // The empty braces build the end-of-stream iterator. A file that cannot be opened gives an
    // empty string, which the callers below treat as "not found" or zero.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The show command as stored in the link's header; readers may normalise it.
DWORD StoredShowCommand(const fs::path& file)
{
    const std::string bytes = FileBytes(file);
    DWORD value = 0;
    // The four bytes at 0x3C end at 0x40, so a shorter file is left unread and the result stays 0,
    // which differs from the SW_SHOW the tests expect.
    if (bytes.size() >= 0x40)
        std::memcpy(&value, bytes.data() + 0x3C, sizeof value);
    return value;
}

// Whether the link keeps this text in UTF-16 somewhere (its item names).
bool StoresUtf16(const fs::path& file, const std::wstring& text)
{
    // Takes the raw bytes of the text without its terminator: five UTF-16 units make a ten-byte
    // needle. The search is case-sensitive and matches at any byte offset.
    const std::string needle(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return FileBytes(file).find(needle) != std::string::npos;
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    // Ordinal comparison ignoring case, so a path that comes back from the shell in other letter
    // case still matches.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Link files on the desktop whose names start with `prefix`.
std::vector<std::wstring> LinksStartingWith(const fs::path& desktop, const std::wstring& prefix)
{
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(desktop)) {
        const std::wstring name = entry.path().filename().wstring();
        // A name shorter than the prefix simply compares unequal. Case matters here, unlike in
        // SamePath.
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    return names;
}

fs::path CopyOfThisProgram(const fs::path& to)
{
    fs::create_directories(to.parent_path());
    const fs::path self = RunningProgram();
    // FALSE lets the copy replace one left by an earlier run. A failed copy returns an empty path,
    // which callers must check before using it.
    return CopyFileW(self.c_str(), to.c_str(), FALSE) ? to : fs::path();
}

// Shell calls in the tests below need an apartment of their own.
struct Apartment {
    Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Apartment() { CoUninitialize(); }
};

std::wstring Repeat(const std::wstring& part, int times)
{
    std::wstring text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

}  // namespace

TEST_CASE(LinkNameRules)
{
    const std::wstring pair = L"\U00020000";  // one character, two UTF-16 units
    struct Case {
        const char* what;
        std::wstring program;
        std::wstring name;
    };
    // The expected names follow one order: cut to 200 characters, then drop the last four,
    // whatever they are. So 210 n's plus ".exe" become 200 n's and then 196; dropping first would
    // have left 200. Likewise "abcde" gives "a", and "ab" plus four pairs is six characters,
    // leaving "ab".
    const Case cases[] = {
        {"three-letter extension", L"C:\\Games\\game.exe", L"game"},
        {"one-letter name", L"C:\\Games\\a.exe", L"a"},
        {"four characters or fewer", L"C:\\Games\\abcd", L""},
        {"only an extension", L"C:\\Games\\.exe", L""},
        {"five characters", L"C:\\Games\\abcde", L"a"},
        {"Chinese name", L"C:\\游戏\\游戏客户端.exe", L"游戏客户端"},
        {"forward slash also separates", L"C:/Games/client.exe", L"client"},
        {"no folder", L"tool.exe", L"tool"},
        {"cut to 200 characters first", L"C:\\G\\" + std::wstring(210, L'n') + L".exe", std::wstring(196, L'n')},
        {"exactly 200 characters", L"C:\\G\\" + std::wstring(196, L'k') + L".exe", std::wstring(196, L'k')},
        {"surrogate pairs count as one character", L"C:\\G\\" + Repeat(pair, 3) + L".exe", Repeat(pair, 3)},
        {"cut never splits a pair", L"C:\\G\\" + Repeat(pair, 205), Repeat(pair, 196)},
        {"extension of pairs dropped whole", L"C:\\G\\ab" + Repeat(pair, 4), L"ab"},
    };
    for (const Case& c : cases) {
        const std::wstring name = LinkNameFor(c.program);
        CHECK_MSG(name == c.name, std::string(c.what) + ": got " + velmora::test::Show(name));
    }
}

TEST_CASE(ShortcutForAProgramInAChineseFolder)
{
    Apartment apartment;
    const fs::path desktop = DesktopDirectory();
    REQUIRE(!desktop.empty());
    REQUIRE(fs::is_directory(desktop));

    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const fs::path program = CopyOfThisProgram(fs::path(temp) / L"绿色 游戏目录" / L"游戏客户端.exe");
    REQUIRE(!program.empty());
    const fs::path link = desktop / L"游戏客户端.lnk";
    // Clears any leftover, so that finding the link afterwards proves this call created it.
    // Removing a missing file is not an error.
    fs::remove(link);

    CreateDesktopShortcut(program, {});
    REQUIRE(fs::exists(link));
    LinkInfo info = ReadLink(link);
    REQUIRE(info.loaded);
    CHECK_EQ(info.description, std::wstring(L"游戏客户端"));
    CHECK_EQ(StoredShowCommand(link), DWORD(SW_SHOW));
    // The target's folder and file names reach the link whole, not through a code page.
    CHECK(StoresUtf16(link, L"绿色 游戏目录"));
    CHECK(StoresUtf16(link, L"游戏客户端.exe"));

    // Every start writes it again over whatever the user made of it.
    CHECK(WriteDesktopLink(fs::path(L"C:\\windows\\notepad.exe"), L"edited", L"游戏客户端"));
    // Confirms the edit took hold; without it the checks after the second CreateDesktopShortcut
    // could pass on a link that never changed.
    CHECK(SamePath(ReadLink(link).path, L"C:\\windows\\notepad.exe"));
    CreateDesktopShortcut(program, {});
    CHECK(StoresUtf16(link, L"游戏客户端.exe"));
    CHECK(!StoresUtf16(link, L"notepad"));
    CHECK_EQ(ReadLink(link).description, std::wstring(L"游戏客户端"));
    // The prefix would also match a numbered duplicate beside the link, so this proves the rewrite
    // reused the same file.
    CHECK_EQ(LinksStartingWith(desktop, L"游戏客户端"), std::vector<std::wstring>{L"游戏客户端.lnk"});
    fs::remove(link);
}

TEST_CASE(ShortcutOfTheRunningProgram)
{
    const fs::path desktop = DesktopDirectory();
    REQUIRE(!desktop.empty());
    const fs::path self = RunningProgram();
    REQUIRE(!self.empty());
    // Built with the same naming rule as the shortcut, so the test works whatever its executable
    // is called.
    const fs::path link = desktop / (LinkNameFor(self) + L".lnk");
    fs::remove(link);
    CreateDesktopShortcut();
    REQUIRE(fs::exists(link));
    // Created only now, for ReadLink. CreateDesktopShortcut above runs without any COM
    // initialisation by this test.
    Apartment apartment;
    const LinkInfo info = ReadLink(link);
    CHECK_MSG(SamePath(info.path, self.wstring()), velmora::test::Show(info.path));
    CHECK_EQ(StoredShowCommand(link), DWORD(SW_SHOW));
    fs::remove(link);
}

TEST_CASE(ProgramOnTheDesktopGetsNoShortcut)
{
    const fs::path desktop = DesktopDirectory();
    REQUIRE(!desktop.empty());
    const fs::path program = CopyOfThisProgram(desktop / L"桌面程序.exe");
    REQUIRE(!program.empty());
    const fs::path link = desktop / L"桌面程序.lnk";
    fs::remove(link);

    CreateDesktopShortcut(program, {});
    // The program already sits in the desktop folder, so no link is added beside it.
    CHECK(!fs::exists(link));

    // The same folder in other letters counts as another folder.
    std::wstring upper = desktop.wstring();
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    // If upper-casing changed nothing, the next call would only repeat the case above.
    REQUIRE(upper != desktop.wstring());
    CreateDesktopShortcut(fs::path(upper) / L"桌面程序.exe", {});
    // The folder check is case-sensitive while the file system normally is not, so the link is
    // made and appears under the original spelling.
    CHECK(fs::exists(link));
    fs::remove(link);
    fs::remove(program);
}

TEST_CASE(ShortNameGivesTheBareExtension)
{
    const fs::path desktop = DesktopDirectory();
    REQUIRE(!desktop.empty());
    const fs::path link = desktop / L".lnk";
    fs::remove(link);
    // "a.ex" has exactly four characters, so the name is empty and only ".lnk" remains. The test
    // does not create the target; the link is written regardless.
    CreateDesktopShortcut(fs::path(L"C:\\Games\\a.ex"), {});
    CHECK(fs::exists(link));
    fs::remove(link);
}

TEST_CASE(LongNameIsNeverSavedCut)
{
    const fs::path desktop = DesktopDirectory();
    REQUIRE(!desktop.empty());
    const fs::path target(L"C:\\Games\\long.exe");
    // Past the old 260-unit path buffer, yet a valid file name: saved whole.
    const std::wstring longName = std::wstring(L"lg").append(238, L'n');
    // The 1 is the separator and the 4 is ".lnk". With 240 units in the name, the desktop path
    // must exceed 15 units for the total to pass MAX_PATH (260).
    REQUIRE(desktop.wstring().size() + 1 + longName.size() + 4 > MAX_PATH);
    CHECK(WriteDesktopLink(target, L"long", longName));
    // Searching by a short prefix also catches a truncated name, which an existence check on the
    // full name would miss.
    CHECK_EQ(LinksStartingWith(desktop, L"lgnnnn"), std::vector<std::wstring>{longName + L".lnk"});
    fs::remove(desktop / (longName + L".lnk"));

    // Too long for any file name: skipped, never shortened to fit.
    const std::wstring tooLong = std::wstring(L"tl").append(260, L'n');
    // The name has 262 units before ".lnk", above the usual 255-unit limit for one file name. The
    // call still returns true, so true does not mean a file was written.
    CHECK(WriteDesktopLink(target, L"long", tooLong));
    CHECK(LinksStartingWith(desktop, L"tlnnnn").empty());
}

TEST_CASE(LinkNameCannotLeaveTheDesktop)
{
    const fs::path desktop = DesktopDirectory();
    REQUIRE(!desktop.empty());
    // Where "..\escaped" would land if it were joined to the desktop path and resolved.
    const fs::path escaped = desktop.parent_path() / L"escaped.lnk";
    fs::remove(escaped);
    CHECK(WriteDesktopLink(fs::path(L"C:\\Games\\x.exe"), L"x", L"..\\escaped"));
    CHECK(!fs::exists(escaped));
    // An empty folder is reported as false, unlike the unusable names above, which are skipped
    // with true.
    CHECK(!WriteDesktopLinkIn({}, fs::path(L"C:\\Games\\x.exe"), L"x", L"x"));
}
