#!/usr/bin/env python3
"""Check a channel data file and turn it into a compiled-in C++ table.

Format: UTF-8 text, one row per channel, six tab-separated fields:
    channel  LoginUrl  SiteLink  TopUpLink  ServiceLink  ForumLink
Lines that start with '#' and blank lines are ignored. Channels 1 to 73 must
all be present, in order. Every link cell is a window.open script of the fixed
form. Any problem stops the build with "file:line: problem".
"""
import sys

ROWS = 73
COLUMNS = ["channel", "LoginUrl", "SiteLink", "TopUpLink", "ServiceLink", "ForumLink"]
PREFIX = "window.open('"
SUFFIX = ("','_blank','channelmode=1,resizable=yes,toolbar=no,menubar=no,"
          "titlebar=no,scrollbars=yes');")


class TableError(Exception):
    pass


def fail(path, line, problem):
    raise TableError(f"{path}:{line}: {problem}")


def check_text(path, line, column, cell):
    if cell == "":
        fail(path, line, f"{column} is empty")
    for ch in cell:
        if ord(ch) > 126 or ord(ch) < 32:
            fail(path, line, f"{column} holds a character that is not printable ASCII ({ch!r})")


def check_link(path, line, column, cell):
    check_text(path, line, column, cell)
    if not (cell.startswith(PREFIX) and cell.endswith(SUFFIX)) or len(cell) <= len(PREFIX) + len(SUFFIX):
        fail(path, line, f"{column} is not of the form {PREFIX}<address>{SUFFIX}")
    address = cell[len(PREFIX):-len(SUFFIX)]
    if "'" in address or "\\" in address:
        fail(path, line, f"{column} address contains a quote or backslash that would end the script's string")


def parse(path):
    rows = {}
    expected = 1
    try:
        with open(path, encoding="utf-8", newline="") as f:
            lines = f.read().split("\n")
    except OSError as e:
        raise TableError(f"{path}:0: cannot read the channel data file ({e.strerror})")
    except UnicodeDecodeError:
        raise TableError(f"{path}:0: the channel data file is not UTF-8 text")
    last_line = 0
    for number, raw in enumerate(lines, start=1):
        text = raw[:-1] if raw.endswith("\r") else raw
        if text.strip() == "" or text.startswith("#"):
            continue
        last_line = number
        fields = text.split("\t")
        if len(fields) != len(COLUMNS):
            fail(path, number, f"expected {len(COLUMNS)} tab-separated columns "
                               f"({', '.join(COLUMNS)}), found {len(fields)}")
        key = fields[0].strip()
        # str.isdigit() also takes other scripts' digits and superscripts.
        if not (key.isascii() and key.isdigit()):
            fail(path, number, f"channel number {key!r} is not a number")
        channel = int(key)
        if channel < 1 or channel > ROWS:
            fail(path, number, f"channel {channel} is outside 1 to {ROWS}")
        if channel in rows:
            fail(path, number, f"channel {channel} appears twice")
        if channel != expected:
            fail(path, number, f"row for channel {expected} is missing (found channel {channel})")
        check_text(path, number, "LoginUrl", fields[1])
        for column, cell in zip(COLUMNS[2:], fields[2:]):
            check_link(path, number, column, cell)
        rows[channel] = fields[1:]
        expected += 1
    if expected <= ROWS:
        fail(path, last_line + 1, f"row for channel {expected} is missing (the file ends after channel {expected - 1})")
    return rows


def cstring(text):
    out = ['"']
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "?":
            out.append("\\?")  # keep sequences like ??= literal
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def main(argv):
    if len(argv) != 3:
        print("usage: gen_channel_table.py <channels.tsv> <output.cpp>", file=sys.stderr)
        return 2
    source, output = argv[1], argv[2]
    try:
        rows = parse(source)
    except TableError as e:
        print(f"error: malformed channel table: {e}", file=sys.stderr)
        return 1
    body = [
        "// Generated from the channel data file; edit the data file, not this one.",
        '#include "channels/ChannelTable.h"',
        "",
        "namespace velmora {",
        "namespace {",
        f"const ChannelRow kRows[{ROWS}] = {{",
    ]
    for channel in range(1, ROWS + 1):
        cells = ", ".join(cstring(c) for c in rows[channel])
        body.append(f"    /* {channel} */ {{{cells}}},")
    body += [
        "};",
        "}  // namespace",
        "",
        "const ChannelTableData& channelTableData()",
        "{",
        f"    static const ChannelTableData table{{kRows, {ROWS}}};",
        "    return table;",
        "}",
        "}  // namespace velmora",
        "",
    ]
    text = "\n".join(body)
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
