/*
 * Runs registered test functions one after another and derives each verdict from a shared failure
 * counter. Registration objects fill the registry during static initialization, so the list is
 * complete when main starts. A failing check adds to the counter and prints at once, and main
 * compares the counter before and after each test.
 */
#include "TestRunner.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace velmora::test {
namespace {

struct Entry {
    const char* name;
    TestFunction function;
};

std::vector<Entry>& Registry()
{
    // A local static is built on first use, so registrations from other source files can run
    // before this file's own globals are initialized.
    static std::vector<Entry> tests;
    return tests;
}

int g_failures = 0;
int g_failuresBefore = 0;

}  // namespace

Registration::Registration(const char* name, TestFunction function)
{
    Registry().push_back({name, function});
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The explicit length means no terminator is counted; this call only measures, and the second
    // one fills exactly that many bytes.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void ReportFailure(const char* file, int line, const std::string& message)
{
    ++g_failures;
    std::printf("    FAILED %s:%d: %s\n", file, line, message.c_str());
    std::fflush(stdout);
}

void Note(const std::string& message)
{
    std::printf("    note: %s\n", message.c_str());
    std::fflush(stdout);
}

}  // namespace velmora::test

int main(int argc, char** argv)
{
    using namespace velmora::test;
    const char* only = argc > 1 ? argv[1] : nullptr;
    int run = 0;
    int failedTests = 0;
    for (const Entry& test : Registry()) {
        // The filter is a case-sensitive substring: "Flash" runs every test with that word in its
        // name.
        if (only && std::string(test.name).find(only) == std::string::npos)
            continue;
        ++run;
        std::printf("[ RUN  ] %s\n", test.name);
        std::fflush(stdout);
        g_failuresBefore = g_failures;
        test.function();
        const bool ok = g_failures == g_failuresBefore;
        failedTests += ok ? 0 : 1;
        std::printf("[ %s ] %s\n", ok ? " OK " : "FAIL", test.name);
        std::fflush(stdout);
    }
    std::printf("%d tests, %d failed, %d failed checks\n", run, failedTests, g_failures);
    if (run == 0) {
        std::printf("no test ran\n");
        return 2;
    }
    return failedTests == 0 ? 0 : 1;
}
