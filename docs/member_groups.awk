# Doxygen input filter for the public headers. A header writes a member
# group's comment after the group's opening mark ("///@{"), where Doxygen
# would take it as the group's heading and leave each member without a brief.
# The filter moves the comment in front of the mark, so that it documents the
# group's first member and, through DISTRIBUTE_GROUP_DOC, every other member.
# Lines only move: the line count, and so each warning's line, stays close.
/^[ \t]*\/\/\/@\{[ \t]*$/ { mark = $0; open = 1; next }
open && /^[ \t]*\/\/\// { print; next }
open { print mark; open = 0 }
{ print }
END { if (open) print mark }
