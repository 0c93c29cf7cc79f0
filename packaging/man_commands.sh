#!/bin/sh
# Writes the COMMANDS section of ravelin's man page, as a help2man include file, from
# every command's --help: its usage line, what it does, and its arguments and options
# (the help option, the same for every command, left out).
#   man_commands.sh RAVELIN OUTPUT
set -eu
ravelin=$1
output=$2

commands=$("$ravelin" --help | awk '/^Subcommands:/ { listed = 1; next } listed && NF { print $1 }')
[ -n "$commands" ] || { echo "man_commands.sh: no commands in $ravelin --help" >&2; exit 1; }

{
  echo "[COMMANDS]"
  for command in $commands; do
    "$ravelin" "$command" --help | awk '
      function roff(text) {
        gsub(/\\/, "\\e", text)
        gsub(/-/, "\\-", text)
        sub(/^\./, "\\\\\\&.", text)
        return text
      }
      function entry(term, text) {
        if (term == "-h,--help") return
        print ".TP"
        print ".B " roff(term)
        if (text != "") print roff(text)
      }
      NR == 1 { what = $0; next }
      /^Usage: / {
        sub(/^Usage: /, "")
        print ".SS \"" roff($0) "\""
        print roff(what)
        next
      }
      /^[A-Za-z].*:$/ || NF == 0 { next }
      /^  [^ ]/ {
        if (pending != "") entry(pending, "")
        pending = ""
        line = substr($0, 3)
        split_at = match(line, /  +/)
        if (split_at) {
          term = substr(line, 1, split_at - 1)
          text = substr(line, split_at + RLENGTH)
          entry(term, text)
        } else {
          pending = line
        }
        next
      }
      {
        text = $0
        sub(/^ +/, "", text)
        entry(pending, text)
        pending = ""
      }
      END { if (pending != "") entry(pending, "") }
    '
  done
} >"$output"
