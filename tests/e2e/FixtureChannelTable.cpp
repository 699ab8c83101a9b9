// The channel table of the client the process tests start: every row's login
// page is the fixture server's account page, on the port the test gives in
// VELMORA_FIXTURE_PORT. Only this test build reads that variable.
#include "channels/ChannelTable.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {

const ChannelTableData& channelTableData()
{
    static std::vector<std::string> cells;
    static std::vector<ChannelRow> rows;
    static ChannelTableData table{nullptr, 0};
    if (table.rows)
        return table;
    const char* port = std::getenv("VELMORA_FIXTURE_PORT");
    const std::string base = std::string("http://127.0.0.1:") + (port ? port : "9") + "/";
    const std::string features =
        "','_blank','channelmode=1,resizable=yes,toolbar=no,menubar=no,titlebar=no,scrollbars=yes');";
    cells.reserve(73 * 5);
    for (int ch = 1; ch <= 73; ++ch) {
        cells.push_back(base + "account.html?ch=" + std::to_string(ch));
        for (const char* page : {"site", "topup", "service", "forum"})
            cells.push_back("window.open('" + base + page + ".html" + features);
    }
    for (int i = 0; i < 73; ++i) {
        const std::string* c = &cells[std::size_t(i) * 5];
        rows.push_back({c[0].c_str(), c[1].c_str(), c[2].c_str(), c[3].c_str(), c[4].c_str()});
    }
    table = {rows.data(), int(rows.size())};
    return table;
}

}  // namespace velmora
