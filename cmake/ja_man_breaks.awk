# Copies a Japanese manual page so that groff shows no space where a line of
# text ends with 、 or 。 and the sentence goes on in the next line: such a
# line ends with the string kr-nb, a break point (\:) that joins the next
# line (\c). The sources break their lines after 、 and 。 because a
# formatter breaks lines only at spaces; with kr-nb groff still may break
# there. mandoc leaves kr-nb empty and shows the page as written.
# Usage: awk -v out=OUTPUT -f ja_man_breaks.awk INPUT
function is_text(line) {
  return line !~ /^[.']/ && line != ""
}
# A macro line whose words run on in the paragraph.
function is_inline_macro(line) {
  return line ~ /^\.(Ar|Cm|Dq|Dv|Em|Er|Ev|Fl|Ic|Li|Lk|Mt|Nm|No|Ns|Op|Pa|Pq|Ql|Qq|Sq|Sx|Sy|Va|Xr)( |$)/
}
function joins(line, next_line) {
  return is_text(line) && line ~ /(、|。)(\\&)?$/ && (is_text(next_line) || is_inline_macro(next_line))
}
BEGIN {
  # groff has the register .y (its minor version); mandoc reads it as 0.
  print ".ds kr-nb" > out
  print ".if \\n[.y] .ds kr-nb \\:\\c" > out
}
NR > 1 {
  print (joins(held, $0) ? held "\\*[kr-nb]" : held) > out
}
{
  held = $0
}
END {
  if (NR > 0) print held > out
}
