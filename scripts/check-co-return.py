#!/usr/bin/env python3
"""Fails when a coroutine in src/ returns anything but a local variable or a
temporary with co_return.

QCoro 0.8 moves from what co_return names: a member (`_x`, `this->x`), a
dereference (`*p`) or a member of another object (`a->b`, `a.b`) is emptied
in place, and the object keeps a moved-from value (audio that is gone on the
retry, a recorder whose stream is empty). Copy it into a local first.

Usage: check-co-return.py [folder ...]   (default: src/ of this checkout)
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
CO_RETURN = re.compile(r"\bco_return\b")
IDENT = r"[A-Za-z_]\w*"
# A name path without a call at its end: a, a.b, a->b, a::b.c, a[i].b, (*a).b
PATH = re.compile(r"^(\(\s*\*\s*)?" + IDENT + r"(\s*\)\s*)?((::|\.|->)\s*" + IDENT + r"|\s*\[[^\[\]]*\])*$")


def strip_comments_and_strings(text):
    """Blanks comments and string/char literals, keeping line breaks and offsets."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        nxt = text[i + 1] if i + 1 < n else ""
        if c == "/" and nxt == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif c == "/" and nxt == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == "R" and nxt == '"':
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                j = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""' + "".join(ch if ch == "\n" else " " for ch in text[i + 2:j]))
                i = j
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            # A digit separator (60'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and nxt.isalnum():
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_top_level(expr, separators):
    """Splits on separators that stand outside brackets."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(expr):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and c in separators:
            parts.append(expr[start:i])
            start = i + 1
    parts.append(expr[start:])
    return [p.strip() for p in parts]


def why_moved_from(expr):
    """The kind of non-local lvalue `expr` names, or None when it is safe."""
    expr = expr.strip()
    # Both results of a conditional are returned as they are.
    if "?" in expr:
        branches = split_top_level(expr, "?:")
        if len(branches) == 3:
            for branch in branches[1:]:
                reason = why_moved_from(branch)
                if reason:
                    return reason
            return None
    if expr.startswith("this->") or expr.startswith("(*this)") or expr == "*this":
        return "a member of this object"
    if re.match(r"^\*\s*[\w(]", expr) and not re.search(r"\)\s*$", expr):
        return "a dereference"
    if not PATH.match(expr):
        return None  # a call, a literal, a construction, an operator: a temporary
    if expr.startswith("(") or re.match(r"^" + IDENT + r"\s*\)", expr):
        return "a dereference"
    if "->" in expr or re.search(r"\w\s*\.\s*[A-Za-z_]", expr) or "[" in expr:
        if expr.startswith("std::") and "." not in expr and "->" not in expr:
            return None
        return "a member of another object"
    if re.fullmatch(r"_[A-Za-z]\w*", expr):
        return "a member"
    return None


def check_file(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_comments_and_strings(f.read())
    problems = []
    for m in CO_RETURN.finditer(text):
        end = text.find(";", m.end())
        if end < 0:
            continue
        expr = " ".join(text[m.end():end].split())
        if not expr:
            continue
        reason = why_moved_from(expr)
        if reason:
            line = text.count("\n", 0, m.start()) + 1
            problems.append((path, line, expr, reason))
    return problems


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folders = argv[1:] or [os.path.join(root, "src")]
    problems = []
    for folder in folders:
        if os.path.isfile(folder):
            problems += check_file(folder)
            continue
        for dirpath, _, names in os.walk(folder):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    problems += check_file(os.path.join(dirpath, name))
    for path, line, expr, reason in problems:
        shown = os.path.relpath(path, root) if path.startswith(root) else path
        print(f"{shown}:{line}: co_return {expr}; returns {reason}, which QCoro 0.8 moves from "
              f"(the object is left empty). Fix: auto result = {expr}; co_return result;")
    if problems:
        print(f"{len(problems)} co_return statement(s) would empty what they name.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
