#!/usr/bin/env bash
# An independent reader of the program file (wrestool from icoutils) lists every
# (dialog, language) pair of install.exe; they must be exactly these.
set -u
exe=$1
expected="113:4 113:7 113:10 113:12 113:14 113:19 113:21 113:25 113:1033
118:4 118:7 118:10 118:12 118:14 118:19 118:21 118:25 118:1033
121:4 121:7 121:10 121:12 121:14 121:19 121:21 121:25 121:1033
122:4 122:7 122:10 122:12 122:14 122:19 122:21 122:25 122:1033
123:4 123:7 123:10 123:12 123:14 123:19 123:21 123:25 123:1033
130:4 130:7 130:10 130:12 130:14 130:19 130:21 130:25 130:1033
135:4 135:7 135:10 135:12 135:14 135:19 135:21 135:25 135:1033
136:7 136:10 136:12 136:21 136:1033
140:7 140:10 140:12 140:1033
142:0 142:7 142:21 142:1033
144:7 144:1033"
actual=$(wrestool -l --type=5 "$exe" | sed -n 's/.*--name=\([0-9]*\) --language=\([0-9]*\).*/\1:\2/p' | sort -t: -k1,1n -k2,2n)
want=$(echo "$expected" | tr ' ' '\n' | sort -t: -k1,1n -k2,2n)
if [ "$actual" != "$want" ]; then
  echo "dialog languages differ (expected vs actual):"
  diff <(echo "$want") <(echo "$actual")
  exit 1
fi
echo "$(echo "$actual" | wc -l) dialog templates, each in its languages"
