#!/usr/bin/env python3
"""Fails when a view model speaks or leaves past its own page.

A page covered by another one (a patient opened with Ctrl+K over a note) keeps
working. Its questions, notices and its own "back" must wait for it, never
show over, or close, the page on top. View models therefore ask through
BaseViewModel::askOnPage, tell through tellOnPage and leave through
NavigationService::backFrom(this, ...), which name the page; this check
refuses the calls that name none in a view model's files.

Usage: check-page-voice.py [folder ...]   (default: src/ui/views of this checkout)
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module  # noqa: E402

strip = import_module("check-co-return").strip_comments_and_strings

VIEW_MODEL_FILE = re.compile(r"(view_?model)[^/]*\.cpp$")
REFUSED = [
    (re.compile(r"\bshowCustomDialog\s*\("), "askOnPage(dialogs, type, request)"),
    (re.compile(r"\b(_s\s*\.\s*dialogs|_dialogs|dialogs\s*\(\s*\)|DialogService\s*>\s*\(\s*\))\s*(\.|->)\s*showDialog\s*\("),
     "askOnPage(dialogs, request)"),
    (re.compile(r"(\.|->)\s*showSnackbar(For)?\s*\("), "tellOnPage(message)"),
    (re.compile(r"(navigation|NavigationService\s*>\s*\(\s*\))\s*(\.|->)\s*(back|goBack)\s*\("),
     "navigation.backFrom(this)"),
]


def check(path):
    with open(path, encoding="utf-8") as f:
        text = strip(f.read())
    failures = []
    for number, line in enumerate(text.split("\n"), start=1):
        for pattern, instead in REFUSED:
            if pattern.search(line):
                failures.append(f"{path}:{number}: speaks or leaves past its page; use {instead}")
    return failures


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folders = argv[1:] or [os.path.join(root, "src", "ui", "views")]
    failures = []
    for folder in folders:
        for directory, _, files in os.walk(folder):
            for name in sorted(files):
                path = os.path.join(directory, name)
                if VIEW_MODEL_FILE.search(path):
                    failures += check(path)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
