#!/usr/bin/env bash
# Regenerates libs/dozu-du/icons/ from the openly licensed Material icon set
# (Apache-2.0, outlined style) on the npm registry. Run once by a developer
# when the set changes; the build reads only the committed files and never
# needs the network.
#
# icons.svgl holds one SVG document per line, in the order of `IconId`; each
# line starts with a comment naming the icon and the source file it came
# from. LICENSE is the set's licence, kept beside the texts.
set -euo pipefail

package="@material-design-icons/svg@0.14.15"
style="outlined"
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/libs/dozu-du/icons"

# IconId name, then the set's file name (without .svg), in IconId order.
read -r -d '' mapping <<'MAP' || true
Bold format_bold
Italic format_italic
Underline format_underlined
AlignLeft format_align_left
AlignCenter format_align_center
AlignRight format_align_right
AlignJustify format_align_justify
ChevronDown expand_more
ChevronRight chevron_right
ChevronLeft chevron_left
ChevronUp expand_less
Check check
SidebarLeft view_sidebar
SidebarRight view_sidebar
Home home
FileNew note_add
FolderOpen folder_open
Settings settings
Search search
Account person
Feedback feedback
Add add
Document description
Save save
SaveAs save_as
Quit logout
Undo undo
Redo redo
Cut content_cut
Copy content_copy
Paste content_paste
SelectAll select_all
ZoomIn zoom_in
ZoomOut zoom_out
FitScreen fit_screen
Percent percent
PageBreak insert_page_break
LineBreak keyboard_return
HorizontalRule horizontal_rule
Info info
TextFields text_fields
TextSize format_size
TextIncrease text_increase
TextDecrease text_decrease
Paragraph format_textdirection_l_to_r
Zoom zoom_out_map
Appearance contrast
Language language
Break horizontal_rule
Strikethrough format_strikethrough
Superscript superscript
Subscript subscript
ColorText format_color_text
ColorFill format_color_fill
IndentIncrease format_indent_increase
IndentDecrease format_indent_decrease
MoreHorizontal more_horiz
MoreVertical more_vert
Pin push_pin
Share share
RemoveFromList playlist_remove
Delete delete
Ruler straighten
ListNumbered format_list_numbered
ListBulleted format_list_bulleted
ListMultilevel segment
Close close
Checkbox check_box
TableChart table_chart
Toc toc
GridView grid_view
Print print
MergeCells merge
VerticalAlignCenter vertical_align_center
TextRotate text_rotation_angleup
Link link
Comment comment
InsertChart insert_chart
FilterAlt filter_alt
Functions functions
MAP

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package" >/dev/null && tar xzf ./*.tgz)
src="$work/package/$style"

count=$(printf '%s\n' "$mapping" | wc -l)
if [ "$count" -ne 80 ]; then
  echo "fetch-icons: expected 80 icons, the table has $count" >&2
  exit 1
fi

mkdir -p "$out"
tmp="$out/icons.svgl.tmp"
: >"$tmp"
while read -r name file; do
  svg="$src/$file.svg"
  if [ ! -f "$svg" ]; then
    echo "fetch-icons: $file.svg is not in $package" >&2
    rm -f "$tmp"
    exit 1
  fi
  # Each document goes on one line so that the reader can split the blob by
  # lines; the set's files are single-line already.
  printf '<!-- %s: %s/%s.svg -->%s\n' "$name" "$style" "$file" "$(tr -d '\n' <"$svg")" >>"$tmp"
done <<<"$mapping"
mv "$tmp" "$out/icons.svgl"
cp "$work/package/LICENSE" "$out/LICENSE"
echo "fetch-icons: wrote $out/icons.svgl and $out/LICENSE"
