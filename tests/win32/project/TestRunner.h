/*
 * Provides the macros with which test files declare tests and check values, plus the text
 * conversion used in failure messages. TEST_CASE turns a function into a static registration
 * object, so including this header and linking the file is enough to have the test run. The check
 * macros expand to a ReportFailure call with file and line, and CHECK_EQ formats both operands
 * through the Show overloads.
 */
#pragma once

// A small self-contained runner: GoogleTest is not packaged for mingw.

#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

using TestFunction = void (*)();

// Holds no data: constructing one at namespace scope is what adds the test. The name pointer is
// kept, so it must outlive the run, as a string literal does.
struct Registration {
    Registration(const char* name, TestFunction function);
};

void ReportFailure(const char* file, int line, const std::string& message);
void Note(const std::string& message);

std::string Utf8(const std::wstring& text);

template <typename T>
std::string Show(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}
// For a std::string this non-template overload wins over the template, so text appears in quotes
// and an empty string shows as "".
inline std::string Show(const std::string& value)
{
    std::string quoted(1, '"');
    quoted.append(value).push_back('"');
    return quoted;
}
inline std::string Show(const std::wstring& value)
{
    return Show(Utf8(value));
}
inline std::string Show(const wchar_t* value)
{
    return Show(std::wstring(value));
}
template <typename T>
std::string Show(const std::vector<T>& values)
{
    std::string out = "{";
    // A size above 1 means an element already follows the brace: 1 and 2 give "{1", then "{1, 2",
    // then "{1, 2}".
    for (const T& value : values)
        out += (out.size() > 1 ? ", " : "") + Show(value);
    return out + "}";
}

}  // namespace velmora::test

// The extra level lets macro arguments expand before ## pastes them.
#define VT_CONCAT2(a, b) a##b
#define VT_CONCAT(a, b) VT_CONCAT2(a, b)

// The forward declaration lets the registration take the function's address; the last line is left
// open for the body.
#define TEST_CASE(name)                                                                \
    static void name();                                                                \
    static ::velmora::test::Registration VT_CONCAT(registration_, name)(#name, &name); \
    static void name()

#define CHECK(condition)                                                                 \
    do {                                                                                 \
        if (!(condition))                                                                \
            ::velmora::test::ReportFailure(__FILE__, __LINE__, "CHECK(" #condition ")"); \
    } while (0)

#define CHECK_MSG(condition, message)                                                                               \
    do {                                                                                                            \
        if (!(condition))                                                                                           \
            ::velmora::test::ReportFailure(__FILE__, __LINE__, std::string("CHECK(" #condition "): ") + (message)); \
    } while (0)

// Binding each operand to a reference evaluates it once, although it is used again in the message.
#define CHECK_EQ(actual, expected)                                                                \
    do {                                                                                          \
        const auto& vt_actual = (actual);                                                         \
        const auto& vt_expected = (expected);                                                     \
        if (!(vt_actual == vt_expected))                                                          \
            ::velmora::test::ReportFailure(__FILE__, __LINE__,                                    \
                                           std::string(#actual " == " #expected ": got ") +       \
                                               ::velmora::test::Show(vt_actual) + ", expected " + \
                                               ::velmora::test::Show(vt_expected));               \
    } while (0)

// Stops the current test when a precondition is not met.
#define REQUIRE(condition)                                                                 \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            ::velmora::test::ReportFailure(__FILE__, __LINE__, "REQUIRE(" #condition ")"); \
            return;                                                                        \
        }                                                                                  \
    } while (0)
