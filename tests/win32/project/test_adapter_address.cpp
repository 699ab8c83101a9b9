// NetBIOS adapter address: the rules against a scripted Netbios, then the real one.
#include "TestRunner.h"

#include "system/AdapterAddress.h"
#include "system/win32/NetbiosAdapter.h"

#include <cstring>
#include <map>
#include <vector>

using namespace velmora::sys;

namespace {

// A copy of the fields at the moment of the call, so later changes to the caller's control block
// can't alter the record.
struct Call {
    UCHAR command;
    UCHAR lana;
    WORD length;
    bool hasBuffer;
    bool callnameIsLocal;  // "*" followed by zero bytes
};

// What the scripted Netbios answers.
struct Script {
    UCHAR enumResult = NRC_GOODRET;
    std::vector<UCHAR> lanas;
    std::map<UCHAR, UCHAR> resetResult;             // default success
    std::map<UCHAR, std::vector<UCHAR>> addresses;  // lanas whose status query succeeds
};

Script g_script;
std::vector<Call> g_calls;

UCHAR WINAPI FakeNetbios(PNCB ncb)
{
    // The remaining bytes are zero, and the comparison covers the whole name field, so a name
    // padded with spaces would not match.
    static const UCHAR kLocal[NCBNAMSZ] = {'*'};
    g_calls.push_back({ncb->ncb_command, ncb->ncb_lana_num, ncb->ncb_length, ncb->ncb_buffer != nullptr,
                       std::memcmp(ncb->ncb_callname, kLocal, NCBNAMSZ) == 0});
    switch (ncb->ncb_command) {
    case NCBENUM: {
        auto* list = reinterpret_cast<LANA_ENUM*>(ncb->ncb_buffer);
        // A failed call may still leave a count behind; it must not be trusted.
        list->length = static_cast<UCHAR>(g_script.lanas.size());
        for (std::size_t i = 0; i < g_script.lanas.size(); ++i)
            list->lana[i] = g_script.lanas[i];
        // The list is filled before this result is returned, even for a failure, which lets a test
        // offer a plausible adapter along with an error.
        return g_script.enumResult;
    }
    case NCBRESET: {
        const auto it = g_script.resetResult.find(ncb->ncb_lana_num);
        return it == g_script.resetResult.end() ? NRC_GOODRET : it->second;
    }
    case NCBASTAT: {
        const auto it = g_script.addresses.find(ncb->ncb_lana_num);
        // A listed adapter without a scripted address fails its status query.
        if (it == g_script.addresses.end())
            return NRC_ENVNOTDEF;
        auto* status = reinterpret_cast<ADAPTER_STATUS*>(ncb->ncb_buffer);
        std::memcpy(status->adapter_address, it->second.data(), 6);
        return NRC_GOODRET;
    }
    default: return NRC_ILLCMD;
    }
}

// Installs the script and empties the call log first, so g_calls afterwards describes this run
// alone.
std::string Run(const Script& script)
{
    g_script = script;
    g_calls.clear();
    return win32::AdapterTextWith(&FakeNetbios);
}

bool IsTwelveUpperHex(const std::string& text)
{
    if (text.size() != 12)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

}  // namespace

// Each script is written in field order: enumeration result, listed adapters, reset results,
// addresses.
TEST_CASE(AdapterTextRules)
{
    const std::vector<UCHAR> mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const std::vector<UCHAR> other{0xab, 0xcd, 0xef, 0x01, 0x02, 0x03};
    struct Case {
        const char* what;
        Script script;
        std::string text;
    };
    // Two kinds of failure have different texts. With no usable list the result is ten zeros, not
    // twelve. With adapters 3 and 5 listed and an address only for 5, the query of 3 fails and the
    // result is empty, with no fallback to 5.
    const Case cases[] = {
        {"no adapter listed", {NRC_GOODRET, {}, {}, {}}, "0000000000"},
        {"enumeration fails whatever the buffer says", {NRC_SYSTEM, {3}, {}, {{3, mac}}}, "0000000000"},
        {"first adapter answers", {NRC_GOODRET, {3}, {}, {{3, mac}}}, "001A2B3C4D5E"},
        {"letters in upper case", {NRC_GOODRET, {0}, {}, {{0, other}}}, "ABCDEF010203"},
        {"only the first listed adapter is asked", {NRC_GOODRET, {3, 5}, {}, {{5, other}}}, ""},
        {"first listed, not lowest number", {NRC_GOODRET, {5, 3}, {}, {{3, mac}, {5, other}}}, "ABCDEF010203"},
        {"a failed reset does not stop the query", {NRC_GOODRET, {2}, {{2, NRC_SYSTEM}}, {{2, mac}}}, "001A2B3C4D5E"},
    };
    // The second Run sits in the message, which is evaluated only when the check fails.
    for (const Case& c : cases)
        CHECK_MSG(Run(c.script) == c.text, std::string(c.what) + ": got \"" + Run(c.script) + "\"");
}

TEST_CASE(AdapterQueryControlBlocks)
{
    Script script;
    script.lanas = {4, 7};
    script.addresses = {{4, {1, 2, 3, 4, 5, 6}}, {7, {9, 9, 9, 9, 9, 9}}};
    CHECK_EQ(Run(script), std::string("010203040506"));
    // Exactly three calls also proves that adapter 7 was not touched, and it guards the indexing
    // below.
    REQUIRE(g_calls.size() == 3);
    CHECK_EQ(int(g_calls[0].command), int(NCBENUM));
    CHECK_EQ(int(g_calls[0].length), int(sizeof(LANA_ENUM)));
    CHECK(g_calls[0].hasBuffer);
    CHECK_EQ(int(g_calls[1].command), int(NCBRESET));
    CHECK_EQ(int(g_calls[1].lana), 4);
    CHECK_EQ(int(g_calls[2].command), int(NCBASTAT));
    CHECK_EQ(int(g_calls[2].lana), 4);
    CHECK(g_calls[2].callnameIsLocal);
    CHECK(g_calls[2].hasBuffer);
    // The status buffer must have room for 30 names after the fixed part.
    CHECK_EQ(int(g_calls[2].length), int(sizeof(ADAPTER_STATUS) + 30 * sizeof(NAME_BUFFER)));

    // GetOneMacWith is called directly here, so the script is installed by hand. Adapter 7 has six
    // bytes of 9, giving "09" six times; adapter 8 has no address and gives an empty string.
    g_script = script;
    g_calls.clear();
    CHECK_EQ(win32::GetOneMacWith(&FakeNetbios, 7), std::string("090909090909"));
    CHECK_EQ(win32::GetOneMacWith(&FakeNetbios, 8), std::string(""));
}

TEST_CASE(AdapterTextFromTheSystem)
{
    LANA_ENUM lanas{};
    NCB ncb{};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
    ncb.ncb_length = sizeof lanas;
    // The expected result depends on the machine, so a direct enumeration decides which branch
    // applies.
    const bool listed = Netbios(&ncb) == NRC_GOODRET && lanas.length > 0;
    const std::string text = AdapterText();
    if (!listed) {
        ::velmora::test::Note("NetBIOS lists no adapter here");
        CHECK_EQ(text, std::string("0000000000"));
        return;
    }
    const std::string first = GetOneMac(lanas.lana[0]);
    ::velmora::test::Note("first adapter " + std::to_string(lanas.lana[0]) + ": " + first);
    CHECK_MSG(IsTwelveUpperHex(first), first);
    // The combined lookup must agree with asking the first listed adapter by number.
    CHECK_EQ(text, first);
}
