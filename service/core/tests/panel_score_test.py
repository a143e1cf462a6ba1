#!/usr/bin/env python3
"""The panel from sheet to score: cangtou-index panel on the fixture index,
a reader's answers made from its key, and panel_score.py's tables checked.

    panel_score_test.py CANGTOU_INDEX FIXTURE_INDEX PANEL_SCORE WORK_DIR
"""
import pathlib
import subprocess
import sys

tool, index, score, work = sys.argv[1:5]
work = pathlib.Path(work)
THEMES = ["春", "秋月", "送别", "思乡", "边塞", "山水"]


def panel(name, *extra):
    out = work / name
    subprocess.run([tool, "panel", index, "--out", str(out), "--count", "3", "--seed", "5", *extra],
                   check=True, stdout=subprocess.DEVNULL)
    return out


def key_rows(out):
    rows = []
    for row in (out / "key.txt").read_text(encoding="utf-8").splitlines():
        if row and row[0].isdigit():
            number, source, name, theme = row.split("\t")
            rows.append((int(number), source, name, theme))
    return rows


def run_score(out, answers):
    path = out / "answers.txt"
    path.write_text("".join(f"{n} {a}\n" for n, a in answers), encoding="utf-8")
    return subprocess.run([sys.executable, score, str(out / "key.txt"), str(path)],
                          capture_output=True, text=True)


def table(text):
    """(first column, second column) -> the rest, for each row."""
    rows = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) >= 4:  # e.g. "ours 2-char 3 2.00 33 %"
            rows[(parts[0], parts[1])] = parts[2:]
    return rows


failed = 0
checks = 0


def check(what, ok, detail=""):
    global failed, checks
    checks += 1
    if not ok:
        failed += 1
        print(f"FAILED: {what} {detail}")


# Ratings: real 5, naive 1, ours 4 for its first poem and 2 for the rest;
# the last poem left unrated.
out = panel("ratings")
rows = key_rows(out)
check("nine poems", len(rows) == 9, rows)
ours = [n for n, s, _, _ in rows if s == "ours"]
answers = [(n, {"real": 5, "naive": 1}.get(s, 4 if n == ours[0] else 2)) for n, s, _, _ in rows]
left_out = answers.pop()
result = run_score(out, answers)
check("ratings scored", result.returncode == 0, result.stderr)
t = table(result.stdout)
expected_ours = [4 if n == ours[0] else 2 for n in ours if n != left_out[0]]
mean = sum(expected_ours) / len(expected_ours)
check("ours' mean", t.get(("ours", "all"), [None, None])[1] == f"{mean:.2f}", result.stdout)
check("ours rated 4-5", t.get(("ours", "all"), [None, None, None])[2] ==
      f"{100 / len(expected_ours):.0f}", result.stdout)
check("naive mean", t.get(("naive", "all"), [None, None])[1] in ("1.00", None) and
      ("naive", "all") in t, result.stdout)
check("real rated 4-5", ("real", "all") in t and t[("real", "all")][1] == "5.00" and
      t[("real", "all")][2] == "100", result.stdout)
check("the poem left out is told", f"not rated: 1 poems ({left_out[0]})" in result.stdout,
      result.stdout)
by_length = sum(int(v[0]) for (s, by), v in t.items() if s == "ours" and by != "all")
check("ours by name length adds up", by_length == len(expected_ours), result.stdout)

# A number the sheet does not hold, or a rating off the scale, is refused.
check("unknown number refused", run_score(out, [(99, 3)]).returncode != 0)
check("rating 7 refused", run_score(out, [(1, 7)]).returncode != 0)

# Themes: every theme told apart, given as the word or as its number; then
# all answered with one wrong theme.
out = panel("themes", "--themes")
rows = key_rows(out)
check("eighteen poems", len(rows) == 18, rows)
answers = [(n, theme if n % 2 else THEMES.index(theme) + 1) for n, _, _, theme in rows]
result = run_score(out, answers)
t = table(result.stdout)
check("all told apart", ("all", "18") in t and t[("all", "18")][0] == "100", result.stdout)
wrong = [(n, THEMES[(THEMES.index(theme) + 1) % 6]) for n, _, _, theme in rows]
result = run_score(out, wrong)
check("none told apart", ("all", "18") in {(k[0], k[1]) for k in table(result.stdout)} and
      table(result.stdout)[("all", "18")][0] == "0", result.stdout)

print(f"{checks - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
