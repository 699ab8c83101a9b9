/*
 * Puts launcher files on a Linux desktop and finds the home folder, desktop folder and program
 * path they need. A shortcut request turns the program path into a link name, then into the full
 * entry text, and last into a file that is written under a temporary name and renamed into place.
 * The text is built and checked before the folder is opened, so unusable input touches no file.
 * Failures end quietly; only an empty desktop folder makes the link writer return false.
 */
#include "system/DesktopShortcut.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace velmora::sys {
namespace {

// The lead byte tells how many continuation bytes follow, and each of those adds six bits to the
// code point. Empty text is valid.
bool IsValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence needs extra + 1 bytes. Since i < n here, the subtraction cannot wrap, and the
        // loop below stays inside the text.
        if (n - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point allowed for each count of continuation bytes. It rejects overlong
        // forms: C0 AF decodes to 0x2F, below 0x80. Surrogates and values above 0x10FFFF fail too.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Escapes of the desktop entry "string" type; a leading blank would otherwise
// be trimmed by readers.
std::string EscapeValue(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case ' ': out += (i == 0) ? "\\s" : " "; break;
        default: out += c;
        }
    }
    return out;
}

// A non-empty HOME wins over the password entry of the effective user; the result is empty when
// neither gives a folder.
fs::path HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

// Value of one shell assignment as xdg-user-dirs writes it: "…" with
// backslash escapes, or a bare word.
std::string UnquoteShellValue(const std::string& raw)
{
    if (raw.empty() || raw.front() != '"') {
        // Without a blank or '#', end is npos and substr keeps the whole word.
        const auto end = raw.find_first_of(" \t#");
        return raw.substr(0, end);
    }
    std::string out;
    for (std::size_t i = 1; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"')
            return out;
        if (c == '\\' && i + 1 < raw.size()) {
            out += raw[++i];
            continue;
        }
        out += c;
    }
    return {};  // unterminated: ignore the line
}

// The spelling is compared first, which also works for folders that do not exist. The file system
// is asked next, so two paths joined by a link still match; an error there counts as different.
bool SameFolder(const fs::path& a, const fs::path& b)
{
    auto normal = [](const fs::path& p) {
        std::string s = p.lexically_normal().string();
        // Normalizing keeps a trailing slash, so "/a/b/" and "/a/b" would differ without this. The
        // size test keeps the root "/" intact.
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    };
    if (normal(a) == normal(b))
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// A file the user marked read-only counts as such even for root.
bool IsReadOnly(const struct stat& st)
{
    // Only the first class that matches decides: an owner without the write bit gets read-only
    // even if the group may write.
    if (st.st_uid == geteuid())
        return (st.st_mode & S_IWUSR) == 0;
    if (st.st_gid == getegid())
        return (st.st_mode & S_IWGRP) == 0;
    return (st.st_mode & S_IWOTH) == 0;
}

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    // A write may take only part of the data, so the loop goes on from done; an interrupted call
    // is repeated.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives up ownership, so the caller can close the descriptor and check the result without the
    // destructor closing it again.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Creates the file's text under a temporary name in the folder and renames it
// into place, so a reader never sees half a launcher. Whatever stands in the
// way other than a writable regular file is left as it is.
void ReplaceAtomically(int dirFd, const std::string& fileName, const std::string& text)
{
    struct stat existing {};
    if (::fstatat(dirFd, fileName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(existing.st_mode) || IsReadOnly(existing))
            return;
    } else if (errno != ENOENT) {
        return;
    }

    std::random_device random;
    std::string tempName;
    int fd = -1;
    // O_EXCL refuses a name already in use, and only that case draws another number; other errors
    // give up at once.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        tempName = ".desktop-link-" + std::to_string(random()) + ".tmp";
        fd = ::openat(dirFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return;
    }
    if (fd < 0)
        return;
    Fd file(fd);
    // The file stays private (0600) until its text is complete. The sync comes before the rename,
    // so the final name does not reach a file whose data is still unwritten.
    const bool written = WriteAll(file.get(), text) && ::fchmod(file.get(), 0755) == 0 && ::fsync(file.get()) == 0;
    // The close stands first in the condition so that it also runs after a failed write. Its own
    // error discards the temporary file as well.
    if (::close(file.release()) != 0 || !written) {
        ::unlinkat(dirFd, tempName.c_str(), 0);
        return;
    }
    // Checked again right before the swap; rename itself never writes through
    // a link that might have appeared meanwhile, it replaces the link.
    if (::fstatat(dirFd, fileName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!S_ISREG(existing.st_mode) || IsReadOnly(existing))) {
        ::unlinkat(dirFd, tempName.c_str(), 0);
        return;
    }
    if (::renameat(dirFd, tempName.c_str(), dirFd, fileName.c_str()) != 0)
        ::unlinkat(dirFd, tempName.c_str(), 0);
}

}  // namespace

fs::path RunningProgram()
{
    std::error_code ec;
    // If the executable was deleted while running, the kernel adds " (deleted)" to the link text,
    // so the regular-file test fails and the result is empty.
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !fs::is_regular_file(program, ec))
        return {};
    return program;
}

fs::path DesktopDirectoryFor(const fs::path& home, const fs::path& configHome)
{
    fs::path desktop = home.empty() ? fs::path() : home / "Desktop";
    std::ifstream dirs(configHome / "user-dirs.dirs");
    std::string line;
    static const std::string kKey = "XDG_DESKTOP_DIR=";
    // There is no early exit, so the last usable assignment wins. Values that are neither absolute
    // nor below $HOME, such as "$HOMEX/a", are skipped.
    while (std::getline(dirs, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0)
            continue;
        const std::string value = UnquoteShellValue(line.substr(start + kKey.size()));
        static const std::string kHome = "$HOME";
        if (value.compare(0, kHome.size(), kHome) == 0 &&
            (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            if (home.empty())
                continue;
            const std::string rest = value.substr(kHome.size());
            // Leading slashes must go, because appending an absolute path would replace home:
            // "$HOME//Desk" gives home/Desk, and "$HOME/" gives home itself.
            desktop = rest.find_first_not_of('/') == std::string::npos
                          ? home
                          : home / rest.substr(rest.find_first_not_of('/'));
        } else if (!value.empty() && value.front() == '/') {
            desktop = value;
        }
    }
    return desktop;
}

fs::path DesktopDirectory()
{
    const fs::path home = HomeDirectory();
    fs::path configHome;
    // A relative XDG_CONFIG_HOME is ignored in favour of .config in the home folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        configHome = config;
    else if (!home.empty())
        configHome = home / ".config";
    return DesktopDirectoryFor(home, configHome);
}

NativeString LinkNameFor(const fs::path& program)
{
    const fs::path name = program.filename();
    // Only the last extension goes: "tool.tar.gz" gives "tool.tar", while ".tool" has none and
    // stays whole.
    return name.has_extension() ? name.stem().native() : name.native();
}

std::string DesktopExecValue(const fs::path& program)
{
    const std::string& path = program.native();
    if (path.empty() || !IsValidUtf8(path))
        return {};
    // Quoting first, then the string escapes on top of it: a literal
    // backslash in the path ends up as four.
    std::string quoted = "\"";
    // A '$' gets one backslash here and EscapeValue doubles it, so a$b is stored as a\\$b. '%' is
    // doubled because a single one starts a field code.
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return EscapeValue(quoted);
}

std::string DesktopEntryText(const fs::path& target, const std::string& description, const std::string& name,
                             const fs::path& icon)
{
    const std::string exec = DesktopExecValue(target);
    // An empty exec stands for a target that is empty or not valid UTF-8. An empty description or
    // icon passes and just leaves its line out.
    if (exec.empty() || name.empty() || !IsValidUtf8(name) || !IsValidUtf8(description) || !IsValidUtf8(icon.native()))
        return {};
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + EscapeValue(name) + "\n";
    if (!description.empty())
        text += "Comment=" + EscapeValue(description) + "\n";
    text += "Exec=" + exec + "\n";
    if (!icon.empty())
        text += "Icon=" + EscapeValue(icon.native()) + "\n";
    text += "Terminal=false\n";
    return text;
}

bool WriteDesktopLinkIn(const fs::path& desktopDir, const fs::path& target, const NativeString& description,
                        const NativeString& linkName, const fs::path& icon)
{
    if (desktopDir.empty())
        return false;
    try {
        const std::string fileName = linkName + ".desktop";
        // A slash in the name would lead out of the desktop folder.
        if (linkName.empty() || linkName.find('/') != std::string::npos)
            return true;
        const std::string text = DesktopEntryText(target, description, linkName, icon);
        if (text.empty())
            return true;
        // Holding the folder open keeps the check, the temporary file and the rename in the same
        // folder, even if its path changes meanwhile.
        Fd dir(::open(desktopDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0)
            return true;  // no desktop folder: nothing to put a launcher in
        ReplaceAtomically(dir.get(), fileName, text);
    } catch (...) {
    }
    return true;
}

void CreateDesktopShortcutIn(const fs::path& desktopDir, const fs::path& program, const fs::path& icon)
{
    try {
        if (program.empty() || desktopDir.empty())
            return;
        const NativeString name = LinkNameFor(program);
        // The name is empty when the program path ends in a slash.
        if (name.empty() || SameFolder(program.parent_path(), desktopDir))
            return;
        WriteDesktopLinkIn(desktopDir, program, {}, name, icon);
    } catch (...) {
    }
}

}  // namespace velmora::sys
