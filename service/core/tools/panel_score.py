#!/usr/bin/env python3
"""Scores a blind reader's sheet against the key `cangtou-index panel` wrote.

    panel_score.py DIR/key.txt RATINGS

RATINGS holds one line per poem: "number rating" (1-5) for a rating panel,
"number theme" (the theme's word or its number 1-6) for a themes panel.
Prints, per source and per name length, the poems rated, the mean rating
and the share rated 4 or 5; for themes, per theme the share told apart.
Poems the reader left out are counted as missing, not guessed.
"""
import sys
from collections import defaultdict

THEMES = ["春", "秋月", "送别", "思乡", "边塞", "山水"]


def read_key(path):
    """number -> (source, name, theme)"""
    key = {}
    with open(path, encoding="utf-8") as f:
        for row in f:
            if row.startswith("#") or row.startswith("\t") or not row.strip():
                continue
            number, source, name, theme = row.rstrip("\n").split("\t")
            key[int(number)] = (source, "" if name == "-" else name, "" if theme == "-" else theme)
    return key


def read_answers(path):
    answers = {}
    with open(path, encoding="utf-8") as f:
        for line_no, row in enumerate(f, 1):
            parts = row.split()
            if not parts or parts[0].startswith("#"):
                continue
            if len(parts) < 2 or not parts[0].isdigit():
                sys.exit(f"{path}:{line_no}: expected 'number answer', got {row.strip()!r}")
            answers[int(parts[0])] = parts[1]
    return answers


def score_ratings(key, answers):
    groups = defaultdict(list)
    for number, (source, name, _) in key.items():
        if number not in answers:
            continue
        rating = int(answers[number])
        if not 1 <= rating <= 5:
            sys.exit(f"poem {number}: rating {rating} is not 1-5")
        groups[(source, "all")].append(rating)
        if name:
            groups[(source, f"{min(len(name), 4)}{'+' if len(name) >= 4 else ''}-char")].append(rating)
    print(f"{'source':8} {'names':14} {'poems':>5} {'mean':>6} {'rated 4-5':>9}")
    for source in ("real", "ours", "naive"):
        for (s, by), ratings in sorted(groups.items()):
            if s != source:
                continue
            high = sum(r >= 4 for r in ratings) / len(ratings)
            print(f"{s:8} {by:14} {len(ratings):5d} {sum(ratings) / len(ratings):6.2f} {100 * high:8.0f} %")
    missing = sorted(set(key) - set(answers))
    if missing:
        print(f"not rated: {len(missing)} poems ({', '.join(map(str, missing[:10]))}{' ...' if len(missing) > 10 else ''})")


def score_themes(key, answers):
    told = defaultdict(int)
    asked = defaultdict(int)
    for number, (_, _, theme) in key.items():
        if number not in answers:
            continue
        answer = answers[number]
        picked = THEMES[int(answer) - 1] if answer.isdigit() and 1 <= int(answer) <= 6 else answer
        asked[theme] += 1
        told[theme] += picked == theme
    print(f"{'theme':6} {'poems':>5} {'told apart':>10}")
    for theme in THEMES:
        if asked[theme]:
            pad = " " * (6 - 2 * len(theme))  # the themes' characters are two columns wide
            print(f"{theme}{pad} {asked[theme]:5d} {100 * told[theme] / asked[theme]:9.0f} %")
    total = sum(asked.values())
    if total:
        print(f"{'all':6} {total:5d} {100 * sum(told.values()) / total:9.0f} %  (chance 17 %)")


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    key = read_key(argv[1])
    answers = read_answers(argv[2])
    if unknown := sorted(set(answers) - set(key)):
        sys.exit(f"numbers not on the sheet: {unknown[:10]}")
    if any(theme for _, _, theme in key.values()):
        score_themes(key, answers)
    else:
        score_ratings(key, answers)


if __name__ == "__main__":
    main(sys.argv)
