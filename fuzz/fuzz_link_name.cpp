// The desktop shortcut of the running program: its name and the launcher
// file's text, for any path the program may have been started from.
#include "fuzz/FuzzInput.h"
#include "system/DesktopShortcut.h"

#include <string>
#include <vector>

namespace {

// Reads a desktop entry "string" value back (\s \n \t \r \\).
std::string unescapeValue(const std::string& v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Reads one quoted Exec argument back, as a desktop's launcher would.
bool unquoteExec(const std::string& v, std::string& out)
{
    if (v.size() < 2 || v.front() != '"' || v.back() != '"')
        return false;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        if (c == '"' || c == '`' || c == '$')
            return false;  // would end the argument or reach the shell
        if (c == '\\') {
            if (i + 2 >= v.size())
                return false;
            c = v[++i];
        } else if (c == '%') {
            if (i + 2 >= v.size() || v[i + 1] != '%')
                return false;  // a field code
            ++i;
        }
        out += c;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    fuzz::Input in(data, size);
    const std::string program = in.field().toStdString();
    const std::string description = in.field().toStdString();
    const std::string icon = in.field().toStdString();

    const std::string name = sys::LinkNameFor(program);
    FUZZ_CHECK(name.find('/') == std::string::npos);

    const std::string text = sys::DesktopEntryText(program, description, name, icon);
    if (text.empty())
        return 0;
    // Every line is one of the keys written: nothing in a value starts a line.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    FUZZ_CHECK(start == text.size());
    FUZZ_CHECK(!lines.empty() && lines[0] == "[Desktop Entry]");
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t eq = line.find('=');
        FUZZ_CHECK(eq != std::string::npos);
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        FUZZ_CHECK(key == "Type" || key == "Version" || key == "Name" || key == "Comment" || key == "Exec" ||
                   key == "Icon" || key == "Terminal");
        FUZZ_CHECK(value.find('\r') == std::string::npos);
        if (key == "Name")
            FUZZ_CHECK(unescapeValue(value) == name);
        if (key == "Exec") {
            std::string path;
            FUZZ_CHECK(unquoteExec(unescapeValue(value), path));
            FUZZ_CHECK(path == program);
        }
    }
    return 0;
}
