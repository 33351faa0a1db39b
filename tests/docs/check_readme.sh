#!/usr/bin/env bash
# Keeps the README true to the tree: every route it names is a route of the
# program, and every file, folder or script it names exists.
#   check_readme.sh <repository root> [file...]   (default: README.md)
set -euo pipefail
root="$1"; shift
files=("$@"); [ ${#files[@]} -gt 0 ] || files=(README.md)
routes="$root/src/routing/routes.h"
failed=0
for doc in "${files[@]}"; do
  path="$root/$doc"
  [ -f "$path" ] || { echo "$doc: missing"; failed=1; continue; }
  # Routes: "/kebab-case-view".
  while read -r route; do
    grep -q "\"$route\"" "$routes" || { echo "$doc names the route $route, which the program does not have"; failed=1; }
  done < <(grep -oE '/[a-z0-9]+(-[a-z0-9]+)*-view\b' "$path" | sort -u)
  # Paths in backticks: a word with a slash or a known ending, found from the root,
  # from src/ (the layers), from scripts/ or from the document's folder.
  while read -r word; do
    word="${word#./}"
    word="${word%%[ (]*}"
    case "$word" in
      http*|*'<'*|*'*'*|/*|-*|*=*|'') continue ;;
    esac
    if [[ "$word" == */* || "$word" =~ \.(sh|md|cpp|h|cmake|txt)$ ]]; then
      [[ "$word" =~ ^[A-Za-z0-9_.][A-Za-z0-9_./-]*$ ]] || continue
      base="${word%/}"
      found=0
      for dir in "$root" "$root/src" "$root/scripts" "$(dirname "$path")"; do
        [ -e "$dir/$base" ] && found=1
      done
      if [ "$found" -eq 0 ]; then
        # build outputs are made by the build, not kept in the tree
        case "$base" in build/*|build|build-*) continue ;; esac
        echo "$doc names $word, which is not in the tree"; failed=1
      fi
    fi
  done < <(grep -oE '`[^`]+`' "$path" | tr -d '`' | sort -u)
done
if [ "$failed" -eq 0 ]; then echo "README checks passed"; fi
exit "$failed"
