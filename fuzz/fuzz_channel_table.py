#!/usr/bin/env python3
"""Fuzzes the channel data checker (channels/gen_channel_table.py).

Mutates a good channel data file many times from a fixed seed and checks each
result: the checker either rejects it with its own "file:line: problem" error
or accepts a table whose every row is 1 to 73 in order, whose channel numbers
are plain ASCII digits and whose cells are printable ASCII that the generated
C++ string literals give back unchanged. Kept inputs (whole data files) in the
corpus folder are replayed first.

    fuzz_channel_table.py --runs N --seed S <good.tsv> <corpus dir> [<artifact dir>]
"""
import argparse
import importlib.util
import os
import random
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
loader_info = importlib.util.spec_from_file_location(
    "gen_channel_table", os.path.join(HERE, "..", "channels", "gen_channel_table.py"))
gen = importlib.util.module_from_spec(loader_info)
loader_info.loader.exec_module(gen)

# Characters that tend to break text checks: Unicode digits and spaces, the
# separators of the format, quotes and escapes of the generated C++.
SPICE = ["\t", "\n", "\r", " ", "'", '"', "\\", "?", "#", "0", "7", "9", "-", "+", "\u00a0", "\u3000",
         "\u00b2", "\u0661", "\u0967", "\uff11", "\u2028", "\x00", "\x7f", "é", "汉", "\U0001f600"]


def mutate_text(rng, text):
    chars = list(text)
    pos = rng.randrange(len(chars) + 1)
    op = rng.randrange(3)
    if op == 0 and chars:
        chars[min(pos, len(chars) - 1)] = rng.choice(SPICE)
    elif op == 1:
        chars.insert(pos, rng.choice(SPICE))
    elif chars:
        del chars[min(pos, len(chars) - 1)]
    return "".join(chars)


def mutate(rng, text):
    """A few changes, each to one cell of one line or to the order of lines."""
    lines = text.split("\n")
    for _ in range(rng.randint(1, 3)):
        i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
        op = rng.randrange(5)
        if op == 0:
            lines[i], lines[j] = lines[j], lines[i]
        elif op == 1:
            lines.insert(i, lines[j])
        elif op == 2 and len(lines) > 1:
            del lines[i]
        else:
            cells = lines[i].split("\t")
            k = rng.randrange(len(cells))
            cells[k] = mutate_text(rng, cells[k])
            lines[i] = "\t".join(cells)
    return "\n".join(lines)


def c_literal_value(literal):
    assert literal[0] == '"' and literal[-1] == '"'
    out, i, body = [], 0, literal[1:-1]
    while i < len(body):
        c = body[i]
        assert c != '"', "unescaped quote in a generated literal"
        if c == "\\":
            i += 1
            assert body[i] in '"\\?', "unexpected escape in a generated literal"
            c = body[i]
        out.append(c)
        i += 1
    return "".join(out)


def check(path):
    """None when the checker behaved, else a description of the fault."""
    try:
        rows = gen.parse(path)
    except gen.TableError as e:
        return None if str(e).startswith(path + ":") else f"error without file and line: {e}"
    except Exception:
        return "checker crashed:\n" + traceback.format_exc()
    if sorted(rows) != list(range(1, gen.ROWS + 1)):
        return f"accepted rows {sorted(rows)[:5]}..."
    with open(path, encoding="utf-8", newline="") as f:
        for raw in f.read().split("\n"):
            text = raw[:-1] if raw.endswith("\r") else raw
            if text.strip() == "" or text.startswith("#"):
                continue
            key = text.split("\t")[0].strip()
            if not (key.isascii() and key.isdigit()):
                return f"accepted the channel number {key!r}"
    for channel, cells in rows.items():
        for cell in cells:
            if not cell or any(ord(ch) < 32 or ord(ch) > 126 for ch in cell):
                return f"channel {channel}: accepted cell {cell!r}"
            if c_literal_value(gen.cstring(cell)) != cell:
                return f"channel {channel}: literal does not give back {cell!r}"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("good")
    parser.add_argument("corpus")
    parser.add_argument("artifacts", nargs="?", default=".")
    args = parser.parse_args()
    work = os.path.join(args.artifacts, "channel_table-work.tsv")
    os.makedirs(args.artifacts, exist_ok=True)
    failures = 0

    def run(text, name):
        nonlocal failures
        with open(work, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        fault = check(work)
        if fault:
            failures += 1
            keep = os.path.join(args.artifacts, "channel_table-" + name)
            with open(keep, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            print(f"{name}: {fault}\n  input kept in {keep}", file=sys.stderr)

    for name in sorted(os.listdir(args.corpus)) if os.path.isdir(args.corpus) else []:
        with open(os.path.join(args.corpus, name), encoding="utf-8", newline="") as f:
            run(f.read(), name)
    with open(args.good, encoding="utf-8", newline="") as f:
        good = f.read()
    rng = random.Random(args.seed)
    for n in range(args.runs):
        run(mutate(rng, good), f"run{n}")
        if failures >= 5:
            break
    os.remove(work)
    print(f"{args.runs} runs, {failures} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
