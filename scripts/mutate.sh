#!/usr/bin/env bash
# Mutation check of the rules the tests pin: applies each one-line mutation of a list (default
# scripts/mutations.txt, its format described at its top) to a scratch copy of the working tree,
# builds the test binary the record names and runs it with the record's filter. A mutation is
# killed when that fails. Prints one line a mutation and exits 1 when any survives or cannot be
# checked (text not found once, no build, or the test failing without the mutation).
#   mutate.sh [LIST]
# The copy and its build stay in build-mutate/ (VORNAK_MUTATE_DIR): a later run rebuilds only
# what changed. VORNAK_JOBS limits the build jobs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
list=$(realpath "${1:-$repo/scripts/mutations.txt}")
work=${VORNAK_MUTATE_DIR:-$repo/build-mutate}
copy=$work/src
build=$work/build
jobs=${VORNAK_JOBS:-$(nproc)}
test_timeout=${VORNAK_MUTATE_TIMEOUT:-600}
if [ -z "${VORNAK_SHARED:-}" ] && [ -d "$repo/../shared" ]; then
  export VORNAK_SHARED=$(realpath "$repo/../shared")
fi

# The copy: the tracked and untracked (not ignored) files of the working tree. Only files that
# differ are written, so that the build stays incremental; files gone from the tree are removed.
sync_copy() {
  mkdir -p "$copy"
  local files
  files=$(cd "$repo" && git ls-files -co --exclude-standard | sort)
  while IFS= read -r f; do
    [ -f "$repo/$f" ] || continue
    if ! cmp -s "$repo/$f" "$copy/$f"; then
      mkdir -p "$(dirname "$copy/$f")"
      cp "$repo/$f" "$copy/$f"
    fi
  done <<<"$files"
  (cd "$copy" && find . -type f | sed 's|^\./||' | sort) | comm -23 - <(echo "$files") |
    while IFS= read -r f; do rm -f "$copy/$f"; done
}

# Builds the target quietly; its log in $work/build.log.
build_target() {
  cmake --build "$build" --target "$1" -j "$jobs" >"$work/build.log" 2>&1
}

# True when the test binary passes with the filter.
tests_pass() {
  (cd "$build" && timeout "$test_timeout" "./$1" --gtest_filter="$2" >"$work/test.log" 2>&1)
}

# Records of the list, one line each: rule, file, from, to, binary, filter (tab-separated).
read_records() {
  local rule="" file="" from="" to="" test="" line
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      "#"*) continue ;;
      "rule: "*) rule=${line:6} ;;
      "file: "*) file=${line:6} ;;
      "from: "*) from=${line:6} ;;
      "to:   "*) to=${line:6} ;;
      "test: "*) test=${line:6} ;;
      "")
        if [ -n "$rule$file$from$to$test" ]; then
          printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$rule" "$file" "$from" "$to" "${test%% *}" \
            "${test#* }"
        fi
        rule="" file="" from="" to="" test=""
        ;;
      *) echo "mutate.sh: $list: unreadable line: $line" >&2; exit 2 ;;
    esac
  done < <(cat "$list"; echo)
}

mkdir -p "$work"
sync_copy
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$copy" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORNAK_REQUIRE_TEST_TOOLS=ON \
    -DVORNAK_BENCHMARKS=OFF >"$work/configure.log"
fi
records=$(read_records)
[ -n "$records" ] || { echo "mutate.sh: $list holds no mutation" >&2; exit 2; }

# Every test must pass on the unmutated copy, or its failure would prove nothing.
declare -A clean=()
while IFS=$'\t' read -r rule file from to binary filter; do
  key="$binary $filter"
  [ -n "${clean[$key]:-}" ] && continue
  clean[$key]=no
  if build_target "$binary" && tests_pass "$binary" "$filter"; then clean[$key]=yes; fi
done <<<"$records"

killed=0 survived=0 unchecked=0 n=0
while IFS=$'\t' read -r rule file from to binary filter; do
  n=$((n + 1))
  target=$copy/$file
  verdict=""
  if [ "${clean[$binary $filter]}" != yes ]; then
    verdict="UNCHECKED (fails unmutated)"
  elif [ ! -f "$target" ]; then
    verdict="UNCHECKED (no such file)"
  else
    original=$(<"$target")
    rest=${original//"$from"/}
    occurrences=$(((${#original} - ${#rest}) / ${#from}))
    if [ "$occurrences" -ne 1 ]; then
      verdict="UNCHECKED (text found $occurrences times)"
    else
      saved=$work/original
      cp "$target" "$saved"
      printf '%s\n' "${original/"$from"/"$to"}" >"$target"
      if ! build_target "$binary"; then
        verdict="UNCHECKED (does not build)"
      elif tests_pass "$binary" "$filter"; then
        verdict="SURVIVED"
      else
        verdict="killed"
      fi
      cp "$saved" "$target"
    fi
  fi
  case "$verdict" in
    killed) killed=$((killed + 1)) ;;
    SURVIVED) survived=$((survived + 1)) ;;
    *) unchecked=$((unchecked + 1)) ;;
  esac
  printf '%2d %-8s %s%s\n   %s: "%s" -> "%s" (%s %s)\n' "$n" "${verdict%% *}" "$rule" \
    "${verdict#"${verdict%% *}"}" "$file" "$from" "$to" "$binary" "$filter"
done <<<"$records"
echo "$n mutations: $killed killed, $survived survived, $unchecked not checked"
[ "$survived" -eq 0 ] && [ "$unchecked" -eq 0 ]
