#!/bin/sh
# Writes this folder's two check-box documents again (the same bytes every
# run): checkbox.docx with w14 content controls, as this word processor
# writes check boxes, and checkbox-windows.docx with legacy FORMCHECKBOX
# fields. The incremental and ruler tests' bang-long-nhau.docx comes from
# the same run.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/../../../../../../scripts/make-oracle-corpus.py" --fixtures "$tmp"
cp "$tmp/checkbox.docx" "$tmp/checkbox-windows.docx" "$here/"
cp "$tmp/bang-long-nhau.docx" "$here/../../../incr_oracle/tests/data/"
cp "$tmp/bang-long-nhau.docx" "$here/../../../ruler_oracle/tests/data/"
