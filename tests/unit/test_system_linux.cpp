// Platform services on Linux: adapter choice, desktop launcher, Flash cache, the process table.
#include "system/AdapterAddress.h"
#include "system/CacheServices.h"
#include "system/DesktopShortcut.h"
#include "system/linux/ProcessTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <net/if.h>
#include <optional>
#include <regex>
#include <sstream>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace velmora::sys;

namespace {

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty text and no
// error, so tests that look for something absent first check that the text is not empty.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the folders on the way and replaces the old contents. The stream is a temporary, so the
// file is closed and written out by the end of the statement.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder per test, gone afterwards.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "velmora-system-XXXXXX").string();
        // mkdtemp replaces the six X's in the string itself and creates the folder, which is why
        // it needs a writable buffer and why the path is taken from it afterwards.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        // With an error code the removal does not throw, which in a destructor would end the whole
        // test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // No value means the variable is removed for the time being, which is different from setting
    // it to an empty text.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        // The old value is copied, because the pointer from getenv may no longer be valid once the
        // variable is changed.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that did not exist before is removed again and not left empty.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Reads an Exec value back the way a desktop environment does: string
// escapes first, then the quoting of one argument.
std::optional<std::string> DecodeSingleExecArgument(const std::string& value)
{
    // The first of two passes. A path with one backslash arrives here with four: this pass makes
    // two of them and the pass over the quoted text makes one.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the value is malformed.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's': unescaped += ' '; break;
        case 'n': unescaped += '\n'; break;
        case 't': unescaped += '\t'; break;
        case 'r': unescaped += '\r'; break;
        case '\\': unescaped += '\\'; break;
        default: return std::nullopt;
        }
    }
    // The decoder insists on quotes around the whole value, so an unquoted path fails the test
    // even if it has no special characters.
    if (unescaped.size() < 2 || unescaped.front() != '"' || unescaped.back() != '"')
        return std::nullopt;
    std::string argument;
    // Runs between the two quotes. The steps that look one character ahead can reach the closing
    // quote at most, so they stay inside the text.
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (c == '"' || c == '`' || c == '$')
            return std::nullopt;  // must have been escaped
        if (c == '\\') {
            c = unescaped[++i];
            if (c != '"' && c != '`' && c != '$' && c != '\\')
                return std::nullopt;
        } else if (c == '%') {
            // A literal percent sign is written as two; the second is skipped here and one is
            // added below.
            if (unescaped[++i] != '%')
                return std::nullopt;  // a field code where a literal was meant
        }
        argument += c;
    }
    return argument;
}

// Returns the value from the first line that starts with the key and its equals sign. A missing
// key and an empty value both give an empty text; HasKey tells them apart.
std::string KeyValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

bool HasKey(const std::string& entry, const std::string& key)
{
    // Looks for a line break before the key, so a key is not found in the middle of another line.
    // The very first line is not seen either, but that is the group's heading.
    return entry.find("\n" + key + "=") != std::string::npos;
}

NetInterface Iface(std::string name, unsigned index, unsigned flags, std::vector<std::uint8_t> hw)
{
    return NetInterface{std::move(name), index, flags, std::move(hw)};
}

}  // namespace

// ---- adapter address ------------------------------------------------------

TEST(AdapterText, FormatsSixBytesAsTwelveUpperCaseDigits)
{
    EXPECT_EQ(FormatMac({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "001A2B3C4D5E");
    EXPECT_EQ(FormatMac({0xab, 0xcd, 0xef, 0x01, 0x02, 0xff}), "ABCDEF0102FF");
}

TEST(AdapterText, ChoosesTheFirstRealAdapter)
{
    // mac1 is the address a correct choice should give in the cases with two adapters; mac2
    // belongs to the one that must lose.
    const std::vector<std::uint8_t> mac1{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const std::vector<std::uint8_t> mac2{0x02, 0x42, 0xac, 0x11, 0x00, 0x02};
    const std::vector<std::uint8_t> zero(6, 0);
    struct Case {
        const char* what;
        std::vector<NetInterface> interfaces;
        std::string text;
    };
    // An adapter counts if it is not a loopback and has six bytes that are not all zero; whether
    // it is up plays no part. Of those the lowest index wins: eth0 with 2 comes before wlan0 with
    // 7 although it is listed second. If none is left, the text is ten zeros, not twelve.
    const Case cases[] = {
        {"no interfaces", {}, "0000000000"},
        {"only the loopback", {Iface("lo", 1, IFF_LOOPBACK | IFF_UP, zero)}, "0000000000"},
        {"loopback excluded even with an address",
         {Iface("lo", 1, IFF_LOOPBACK, mac2), Iface("eth0", 2, 0, mac1)},
         "001A2B3C4D5E"},
        {"all-zero address is no adapter", {Iface("dummy0", 2, IFF_UP, zero)}, "0000000000"},
        {"address not six bytes",
         {Iface("ib0", 2, 0, std::vector<std::uint8_t>(20, 0x11)), Iface("sit0", 3, 0, {10, 0, 0, 1}),
          Iface("tun0", 4, 0, {})},
         "0000000000"},
        {"lowest interface index wins, not list position",
         {Iface("wlan0", 7, IFF_UP, mac2), Iface("eth0", 2, 0, mac1)},
         "001A2B3C4D5E"},
        {"same index falls back to the name", {Iface("b", 5, 0, mac2), Iface("a", 5, 0, mac1)}, "001A2B3C4D5E"},
        {"an interface that is down still counts", {Iface("eth0", 2, 0, mac2)}, "0242AC110002"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdapterTextFrom(c.interfaces), c.text) << c.what;
}

TEST(AdapterText, OnlyTheFirstAdapterIsReadAndItsFailureGivesTheEmptyText)
{
    const std::vector<std::uint8_t> mac1{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const std::vector<std::uint8_t> mac2{0x02, 0x42, 0xac, 0x11, 0x00, 0x02};
    std::vector<std::string> asked;
    const std::array<std::uint8_t, 6> answer{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    auto reader = [&](bool answers) {
        return [&asked, answers, answer](const NetInterface& i) -> std::optional<std::array<std::uint8_t, 6>> {
            asked.push_back(i.name);
            if (!answers)
                return std::nullopt;
            return answer;
        };
    };
    // eth0 is listed second but has the lower index, so it must be the one asked.
    const std::vector<NetInterface> two = {Iface("wlan0", 3, 0, mac2), Iface("eth0", 2, 0, mac1)};

    // The address comes from the query, not the listing.
    EXPECT_EQ(AdapterTextFrom(two, reader(true)), "0A0B0C0D0E0F");
    EXPECT_EQ(asked, std::vector<std::string>{"eth0"});
    // Found but unreadable: empty, although the second adapter would answer.
    asked.clear();
    // An adapter that exists but cannot be read gives an empty text, whereas no adapter at all
    // gives ten zeros. The two answers must not be mixed up.
    EXPECT_EQ(AdapterTextFrom(two, reader(false)), "");
    EXPECT_EQ(asked, std::vector<std::string>{"eth0"});
    // Nothing qualifies: ten zeros, and no adapter is asked.
    asked.clear();
    for (const auto& none :
         {std::vector<NetInterface>{}, std::vector<NetInterface>{Iface("lo", 1, IFF_LOOPBACK, mac1)}}) {
        // The reader's answer makes no difference when there is nobody to ask, so both variants
        // give the same text.
        EXPECT_EQ(AdapterTextFrom(none, reader(false)), "0000000000");
        EXPECT_EQ(AdapterTextFrom(none, reader(true)), "0000000000");
    }
    EXPECT_TRUE(asked.empty());
    // An interface the system does not know cannot be read.
    EXPECT_EQ(ReadHardwareAddress(Iface("velmora-none0", 99, 0, mac1)), std::nullopt);
    // A name with a path in it is not resolved to the loopback interface that lies behind it.
    EXPECT_EQ(ReadHardwareAddress(Iface("../lo", 99, 0, mac1)), std::nullopt);
}

TEST(AdapterText, SystemAnswerHasTheOnlyShapesTheLoginAddressExpects)
{
    // Runs on whatever adapters the test machine has, so it checks the form of the answer and that
    // two ways of asking agree, not a fixed address.
    const std::string text = AdapterText();
    EXPECT_TRUE(text == "0000000000" || std::regex_match(text, std::regex("[0-9A-F]{12}"))) << text;
    const auto adapters = OrderedAdapters(SystemInterfaces());
    // With no adapter the two functions differ: AdapterText fills in ten zeros and GetOneMac gives
    // an empty text.
    if (adapters.empty())
        EXPECT_EQ(GetOneMac(0), "");
    else
        EXPECT_EQ(GetOneMac(0), text);
    // Positions count from 0, so the number of adapters is the first position that is not there.
    EXPECT_EQ(GetOneMac(static_cast<std::uint8_t>(adapters.size())), "") << "past the last adapter";
}

// ---- desktop launcher: pure parts ------------------------------------------

TEST(DesktopLauncher, DesktopFolderFromUserDirs)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "home";
    const fs::path config = home / ".config";
    struct Case {
        const char* what;
        std::optional<std::string> file;
        fs::path expected;
    };
    // $HOME stands for the home folder passed in, not for the environment's. An entry that is
    // missing, commented out or neither absolute nor below $HOME falls back to "Desktop". The key
    // must match whole, so XDG_DESKTOPX does not count.
    const Case cases[] = {
        {"no user-dirs file", std::nullopt, home / "Desktop"},
        {"below home", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home / "Schreibtisch"},
        {"non-ASCII name", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n", home / "桌面"},
        {"absolute path", "XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
        {"home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", home},
        {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", home / "My \"Desk\""},
        {"commented out", "#XDG_DESKTOP_DIR=\"/srv/desk\"\n", home / "Desktop"},
        {"relative path is invalid", "XDG_DESKTOP_DIR=\"Desk\"\n", home / "Desktop"},
        {"other keys ignored", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOPX=\"/x\"\n", home / "Desktop"},
        {"last assignment wins", "XDG_DESKTOP_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", home / "b"},
    };
    for (const Case& c : cases) {
        // Removes the previous case's file, without which the case that expects none would read an
        // old one.
        fs::remove(config / "user-dirs.dirs");
        if (c.file)
            WriteFile(config / "user-dirs.dirs", *c.file);
        EXPECT_EQ(DesktopDirectoryFor(home, config), c.expected) << c.what;
    }
}

TEST(DesktopLauncher, DesktopFolderFollowsTheEnvironment)
{
    TempDir tmp;
    WriteFile(tmp.path() / "cfg" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche\"\n");
    {
        ScopedEnv home("HOME", tmp.path().string());
        ScopedEnv config("XDG_CONFIG_HOME", (tmp.path() / "cfg").string());
        EXPECT_EQ(DesktopDirectory(), tmp.path() / "Arbeitsfläche");
    }
    {
        ScopedEnv home("HOME", tmp.path().string());
        // Without XDG_CONFIG_HOME the search goes to .config below the home folder. No file was
        // written there, so the default name comes out and the one in "cfg" is not seen.
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(DesktopDirectory(), tmp.path() / "Desktop");
    }
}

TEST(DesktopLauncher, NamedAfterTheExecutableWithoutExtension)
{
    // Only the last extension goes, so "a.tar.gz" leaves "a.tar", and a dot at the start is part
    // of the name.
    const std::pair<fs::path, std::string> cases[] = {
        {"/opt/velmora/velmora", "velmora"},
        {"/x/game.exe", "game"},
        {"/x/a.tar.gz", "a.tar"},
        {"/x/.hidden", ".hidden"},
        {"/x/游戏客户端.bin", "游戏客户端"},
        {"/x/my game", "my game"},
    };
    for (const auto& [program, name] : cases)
        EXPECT_EQ(LinkNameFor(program), name) << program;
}

TEST(DesktopLauncher, ExecQuotesEveryPathSoItReadsBackUnchanged)
{
    EXPECT_EQ(DesktopExecValue("/opt/velmora/velmora"), "\"/opt/velmora/velmora\"");
    // The backslash is doubled once for the quoted argument, and both are doubled again for the
    // string value.
    EXPECT_EQ(DesktopExecValue("/a/b\\c"), "\"/a/b\\\\\\\\c\"") << "a literal backslash becomes four";
    // A single percent sign would start a field code, which the desktop replaces when it starts
    // the program.
    EXPECT_EQ(DesktopExecValue("/a/100%"), "\"/a/100%%\"");

    // Paths with characters that mean something to the quoting, to field codes, to the line format
    // or to a shell. They are put through the encoder and read back by the decoder above.
    const fs::path tricky[] = {
        "/opt/my games/client",     "/tmp/quote\"d/run",        "/tmp/$HOME/`id`/x",
        "/tmp/back\\slash\\\\/x",   "/tmp/%f %u %%/x",          "/tmp/new\nline\ttab\rcr",
        "/tmp/ leading space/x",    "/home/用户/游戏 客户端/v", "/tmp/semi;colon&amp|pipe'quote",
        "/tmp/equals=sign#hash[x]",
    };
    for (const fs::path& program : tricky) {
        const std::string value = DesktopExecValue(program);
        // An empty value is the encoder's refusal, so it must stop the test before it is decoded.
        ASSERT_FALSE(value.empty()) << program;
        EXPECT_EQ(value.find('\n'), std::string::npos) << "a value stays on one line";
        EXPECT_EQ(DecodeSingleExecArgument(value), program.string()) << value;
    }
    // The file format is UTF-8 text, and such a path could not be written in it without being
    // changed.
    EXPECT_EQ(DesktopExecValue(fs::path("/tmp/bad\xff\xfe/x")), "") << "not UTF-8";
}

// ---- desktop launcher on disk -------------------------------------------------

class DesktopLinkFiles : public ::testing::Test {
protected:
    // Prepares a desktop folder and a program in a folder whose name has a blank and non-ASCII
    // letters, so every launcher written for it depends on correct quoting. The launcher's path is
    // only named here; the tests decide what lies there.
    void SetUp() override
    {
        desktop = tmp.path() / "Desktop";
        fs::create_directories(desktop);
        programDir = tmp.path() / "opt" / "游戏 客户端";
        program = programDir / "velmora";
        WriteFile(program, "#!/bin/sh\n");
        link = desktop / "velmora.desktop";
    }

    // Everything in the desktop folder, to see that no temporary file stays.
    std::vector<std::string> DesktopListing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(desktop))
            names.push_back(entry.path().filename().string());
        // Directories are listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // gtest builds a new fixture for each test, so no test sees the files of another.
    TempDir tmp;
    fs::path desktop, programDir, program, link;
};

TEST_F(DesktopLinkFiles, WritesAnExecutableLauncherForTheProgram)
{
    const fs::path icon = tmp.path() / "icons" / "velmora.png";
    CreateDesktopShortcutIn(desktop, program, icon);

    ASSERT_EQ(DesktopListing(), std::vector<std::string>{"velmora.desktop"});
    const std::string entry = ReadFile(link);
    // A search limited to position 0 is a test of the beginning: the group's heading has to come
    // before any key.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    EXPECT_EQ(KeyValue(entry, "Type"), "Application");
    EXPECT_EQ(KeyValue(entry, "Name"), "velmora");
    EXPECT_EQ(DecodeSingleExecArgument(KeyValue(entry, "Exec")), program.string());
    EXPECT_EQ(KeyValue(entry, "Icon"), icon.string());
    const auto perms = fs::status(link).permissions();
    // Many desktops do not start a launcher that is not executable. The owner's write permission
    // matters too, since a read-only launcher is left alone at the next start.
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(DesktopLinkFiles, NoIconLineWithoutAnIcon)
{
    CreateDesktopShortcutIn(desktop, program, {});
    const std::string entry = ReadFile(link);
    // An empty text has no Icon line either, so this makes sure that a launcher was written at
    // all.
    EXPECT_FALSE(entry.empty());
    EXPECT_FALSE(HasKey(entry, "Icon")) << entry;
}

TEST_F(DesktopLinkFiles, RewrittenAtEveryStartByReplacingTheFile)
{
    CreateDesktopShortcutIn(desktop, program, {});
    const std::string first = ReadFile(link);
    // Different contents make it visible that the second call really writes.
    WriteFile(link, "edited by the user\n");

    // A reader holding the old file keeps seeing it whole: the new text goes
    // into a new file that takes the old one's name.
    std::ifstream oldReader(link, std::ios::binary);
    CreateDesktopShortcutIn(desktop, program, {});
    std::ostringstream oldText;
    oldText << oldReader.rdbuf();
    // Overwriting in place would have changed or cut the text under the open reader. A rename
    // leaves the old file intact until its last reader closes it.
    EXPECT_EQ(oldText.str(), "edited by the user\n");
    EXPECT_EQ(ReadFile(link), first);
    // The new file's temporary name must be gone, leaving one entry in the folder.
    EXPECT_EQ(DesktopListing(), std::vector<std::string>{"velmora.desktop"});
}

TEST_F(DesktopLinkFiles, LeavesAnythingButAWritableFileInItsPlaceAlone)
{
    const fs::path outside = tmp.path() / "outside.txt";
    WriteFile(outside, "not yours\n");

    struct Case {
        const char* what;
        std::function<void()> place;
        std::function<void()> verify;
    };
    // Each case puts something at the launcher's path and then checks that it is unchanged. The
    // links are checked at both ends: a careless write would go through the link into its target,
    // or create the target of a dangling one.
    const Case cases[] =
        {
            {"symbolic link to a file", [&] { fs::create_symlink(outside, link); },
             [&] {
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), outside);
        EXPECT_EQ(ReadFile(outside), "not yours\n");
             }},
            {"dangling symbolic link", [&] { fs::create_symlink(tmp.path() / "nowhere.desktop", link); },
             [&] {
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_FALSE(fs::exists(tmp.path() / "nowhere.desktop"));
             }},
               {"read-only file",
                [&] {
        WriteFile(link, "locked\n");
        fs::permissions(link, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                },
                [&] { EXPECT_EQ(ReadFile(link), "locked\n"); }},
        {"folder", [&] { fs::create_directory(link); }, [&] { EXPECT_TRUE(fs::is_directory(link)); }},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.place();
        CreateDesktopShortcutIn(desktop, program, {});
        c.verify();
        // The listing names the thing placed there, so one entry is expected even though no
        // launcher was written.
        EXPECT_EQ(DesktopListing(), std::vector<std::string>{"velmora.desktop"}) << "no temporary file left";
        std::error_code ec;
        // Clears the path for the next case. This removes a link and not its target, and a
        // read-only file can go because deleting depends on the folder's permissions.
        fs::remove(link, ec);
    }
}

TEST_F(DesktopLinkFiles, MissingDesktopFolderIsNotCreated)
{
    const fs::path missing = tmp.path() / "NoDesktop";
    // A desktop folder that is not there counts as success with nothing to do; an empty path,
    // which means the folder could not be determined, counts as failure.
    EXPECT_TRUE(WriteDesktopLinkIn(missing, program, {}, "velmora"));
    CreateDesktopShortcutIn(missing, program, {});
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(WriteDesktopLinkIn({}, program, {}, "velmora")) << "an unresolved desktop folder";
}

TEST_F(DesktopLinkFiles, ProgramOnTheDesktopGetsNoLauncher)
{
    const fs::path onDesktop = desktop / "velmora";
    WriteFile(onDesktop, "#!/bin/sh\n");
    CreateDesktopShortcutIn(desktop, onDesktop, {});
    // The same folder spelled with a slash at the end must still be recognised as the program's
    // own.
    CreateDesktopShortcutIn(desktop.string() + "/", onDesktop, {});
    EXPECT_FALSE(fs::exists(link));

    // Another letter case is another folder here, so it gets its launcher.
    const fs::path other = tmp.path() / "desktop";
    fs::create_directories(other);
    WriteFile(other / "velmora", "#!/bin/sh\n");
    CreateDesktopShortcutIn(desktop, other / "velmora", {});
    // Here the same file name in "desktop" gets a launcher in "Desktop", because the two are
    // separate folders on this file system.
    EXPECT_EQ(DecodeSingleExecArgument(KeyValue(ReadFile(link), "Exec")), (other / "velmora").string());
}

TEST_F(DesktopLinkFiles, PathThatIsNotUtf8WritesNothing)
{
    const fs::path odd = tmp.path() / "bad\xff" / "velmora";
    // The program really exists, so it is its path and not a missing file that keeps the launcher
    // from being written.
    WriteFile(odd, "#!/bin/sh\n");
    CreateDesktopShortcutIn(desktop, odd, {});
    // Nothing at all may appear, neither a launcher with an altered path nor a temporary file.
    EXPECT_TRUE(DesktopListing().empty());
}

TEST_F(DesktopLinkFiles, RunningProgramPutsItsOwnLauncherOnTheUsersDesktop)
{
    // Points the user's desktop at the fixture's folder, so the functions without arguments work
    // there and not on the real desktop.
    WriteFile(tmp.path() / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    ScopedEnv home("HOME", tmp.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);

    const fs::path self = RunningProgram();
    ASSERT_FALSE(self.empty());
    // Compares the files themselves, so a different spelling of the same path would pass.
    EXPECT_TRUE(fs::equivalent(self, "/proc/self/exe"));
    CreateDesktopShortcut();
    // The second call must replace the first launcher and not add another; the listing below
    // expects a single entry.
    CreateDesktopShortcut();

    // The running program is the test itself, so the launcher's name is derived from it and not
    // written out.
    const fs::path launcher = desktop / (LinkNameFor(self) + ".desktop");
    ASSERT_EQ(DesktopListing(), std::vector<std::string>{launcher.filename().string()});
    EXPECT_EQ(DecodeSingleExecArgument(KeyValue(ReadFile(launcher), "Exec")), self.string());
}

// ---- Flash cache --------------------------------------------------------------

class FlashCache : public ::testing::Test {
protected:
    // Mostly names paths: only the folder "outside" is created, with two files that no clean may
    // touch. The cache folders are left to the tests, since some need them missing or replaced by
    // a link.
    void SetUp() override
    {
        home = tmp.path() / "home";
        player = home / ".macromedia" / "Flash_Player";
        shared = player / "#SharedObjects";
        sys = player / "macromedia.com" / "support" / "flashplayer" / "sys";
        outside = tmp.path() / "outside";
        WriteFile(outside / "keep.txt", "keep\n");
        WriteFile(outside / "sub" / "deep.txt", "deep\n");
    }

    // False for a folder that does not exist, so a clean that removed the folder itself would fail
    // the tests that use it.
    static bool IsEmptyDir(const fs::path& dir) { return fs::is_directory(dir) && fs::is_empty(dir); }

    TempDir tmp;
    fs::path home, player, shared, sys, outside;
};

TEST_F(FlashCache, EmptiesTheSharedObjectAndSettingsFolders)
{
    WriteFile(shared / "X7Q2" / "example.com" / "game.swf" / "save.sol", "sol");
    WriteFile(shared / "X7Q2" / "localhost" / "a.sol", "sol");
    WriteFile(sys / "settings.sol", "s");
    WriteFile(sys / "#example.com" / "settings.sol", "s");
    WriteFile(shared / "locked.sol", "ro");
    // A read-only file can still be deleted, because deleting takes write permission on the folder
    // and not on the file.
    fs::permissions(shared / "locked.sol", fs::perms::owner_read);
    WriteFile(player / "Logs" / "flashlog.txt", "log");  // beside the cache, not part of it

    EXPECT_TRUE(ClearFlashCacheIn(home));

    EXPECT_TRUE(IsEmptyDir(shared));
    EXPECT_TRUE(IsEmptyDir(sys));
    EXPECT_EQ(ReadFile(player / "Logs" / "flashlog.txt"), "log");
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep\n");
}

TEST_F(FlashCache, LinksInsideAreRemovedAsLinks)
{
    WriteFile(shared / "site" / "a.sol", "sol");
    // Links lie at the top and one level down, to a folder and to a file. Following any of them
    // would empty or delete what is in "outside".
    fs::create_directory_symlink(outside, shared / "to-outside");
    fs::create_symlink(outside / "keep.txt", shared / "site" / "file-link.sol");
    fs::create_directories(sys / "#site");
    fs::create_directory_symlink(outside / "sub", sys / "#site" / "deeper-link");

    EXPECT_TRUE(ClearFlashCacheIn(home));

    // The links themselves have to go, or the folders would not be empty.
    EXPECT_TRUE(IsEmptyDir(shared));
    EXPECT_TRUE(IsEmptyDir(sys));
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep\n");
    EXPECT_EQ(ReadFile(outside / "sub" / "deep.txt"), "deep\n");
}

TEST_F(FlashCache, FolderReachedThroughALinkIsLeftAlone)
{
    struct Case {
        const char* what;
        fs::path linkAt;
    };
    // The links sit at three depths of the path, from the cache folder itself up to the first
    // folder below home. It is not enough to look at the last part alone.
    const Case cases[] = {
        {"the shared-object folder is a link", shared},
        {"a folder on the way is a link", player / "macromedia.com"},
        {"the player folder is a link", home / ".macromedia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Clears the previous case. remove_all deletes a link and not what it points to, so the
        // files in "outside" last through all the cases.
        fs::remove_all(home, ec);
        fs::create_directories(c.linkAt.parent_path());
        fs::create_directory_symlink(outside, c.linkAt);
        // The result is a failure and not a success with nothing to do, because the cache was not
        // emptied.
        EXPECT_FALSE(ClearFlashCacheIn(home)) << "the data behind the link is still there";
        EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep\n");
        EXPECT_EQ(ReadFile(outside / "sub" / "deep.txt"), "deep\n");
    }
}

// What the clean cannot take is reported: it is still there.
TEST_F(FlashCache, WhatStaysIsReported)
{
    fs::path deep = shared;
    // Seventy nested folders go deeper than the clean will follow, so it has to stop before it
    // reaches the file.
    for (int i = 0; i < 70; ++i)
        deep /= "d";
    WriteFile(deep / "a.sol", "sol");
    WriteFile(sys / "settings.sol", "s");
    EXPECT_FALSE(ClearFlashCacheIn(home));
    // Failing in one folder does not keep the other from being emptied.
    EXPECT_TRUE(IsEmptyDir(sys));

    // A file where the folder belongs is not the cache, and is left.
    std::error_code ec;
    fs::remove_all(home, ec);
    // Puts a plain file at the place of the shared-object folder, after the home folder was
    // cleared.
    WriteFile(shared, "not a folder");
    EXPECT_FALSE(ClearFlashCacheIn(home));
    EXPECT_EQ(ReadFile(shared), "not a folder");
}

TEST_F(FlashCache, NothingToCleanCreatesNothing)
{
    fs::create_directories(home);
    EXPECT_TRUE(ClearFlashCacheIn(home)) << "no cache is a clean cache";
    // An empty path means the home folder is not known, which is reported as a failure and not as
    // an empty cache.
    EXPECT_FALSE(ClearFlashCacheIn({})) << "no home: nothing can be said";
    // The clean must not create the folders it was looking for.
    EXPECT_TRUE(IsEmptyDir(home));

    ScopedEnv env("HOME", home.string());
    WriteFile(shared / "a.sol", "sol");
    // The variant without arguments finds the cache through HOME, which was set above to the
    // fixture's folder.
    ClearFlashCache();
    ClearSystemUrlCache();  // no system URL cache here: must be harmless
    EXPECT_TRUE(IsEmptyDir(shared));
}

TEST(ProcessTable, FindsAProcessByItsOwnIdAndStartWhateverItsNameHolds)
{
    // A name with blanks and parentheses, as a page process may not have but
    // any process may: the fields start after the last parenthesis.
    char name[16] = {};
    // Saves the process's name so that it can be put back; the kernel keeps at most 16 bytes, the
    // closing zero included.
    prctl(PR_GET_NAME, name);
    prctl(PR_SET_NAME, "a) (b c) d");
    const std::vector<std::string> fields = statFields(getpid());
    const std::uint64_t started = startTime(getpid());
    // The name goes back before anything is checked, because a failed ASSERT leaves the test at
    // once and would leave the odd name in place.
    prctl(PR_SET_NAME, name);
    // The fields begin with the state, the third entry in the kernel's list. The start time is the
    // 22nd entry there and so has position 19 here, which takes at least 20 fields.
    ASSERT_GT(fields.size(), 19u);
    // The process reads its own entry, so it is running at that moment. A name split in the wrong
    // place would put one of its pieces here.
    EXPECT_EQ(fields[0], "R");
    EXPECT_EQ(fields[1], std::to_string(getppid()));
    EXPECT_GT(started, 0u);
    // Outside a namespace of its own a process's inner id is its id.
    EXPECT_EQ(findProcess(getpid(), started), getpid());
    // The right id with another start time is another process: ids are used again, and the start
    // time tells the new holder from the old.
    EXPECT_EQ(findProcess(getpid(), started + 1), 0);
    EXPECT_TRUE(statFields(-1).empty());
    // 0 stands for a process that is not there, which is why the real start time had to be above
    // 0.
    EXPECT_EQ(startTime(-1), 0u);
}

TEST(ProcessTable, AFileThatFailsWhileReadIsEmptyNotAnError)
{
    // A process that ends while its file is read fails the read as a folder
    // always does; the page-process lookup goes on without it.
    EXPECT_EQ(readSystemFile("/proc"), "");
    // This path cannot even be opened, unlike the folder above, which opens but fails when read.
    // Both end in an empty text.
    EXPECT_EQ(readSystemFile("/proc/no-such-process/stat"), "");
    // A file that can be read does give its contents, here beginning with the process's id and the
    // opening parenthesis of its name.
    EXPECT_NE(readSystemFile("/proc/self/stat").find(std::to_string(getpid()) + " ("), std::string::npos);
}

TEST(ProcessTable, AChildCountsUntilItHasEnded)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Keeps the child alive without using the processor until the signal comes.
        pause();
        _exit(0);
    }
    EXPECT_TRUE(childProcessesLeft(getpid()));
    // The signal does not take effect at once, so the loop below waits for the state Z, checking
    // every 10 ms for at most ten seconds.
    kill(child, SIGKILL);
    // A zombie has ended already, before it is reaped.
    for (int i = 0; i < 1000 && statFields(child).size() > 0 && statFields(child)[0] != "Z"; ++i)
        usleep(10000);
    // The child still has its entry in the process table here, so counting entries without looking
    // at their state would give the wrong answer.
    EXPECT_FALSE(childProcessesLeft(getpid()));
    // Reaps the child, so its entry goes away too and no zombie is left for the tests that follow.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(childProcessesLeft(getpid()));
}
