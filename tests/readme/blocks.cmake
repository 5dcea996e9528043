# kvoi_readme_blocks(<readme> <language> <directory> <count variable>)
# Writes each fenced code block of the README whose opening line is
# "```<language> compiled" to <directory>/<language>-<n>.txt (n from 1), as it
# stands between the fences, and sets the count variable to their number.
function(kvoi_readme_blocks readme language directory count)
  file(READ ${readme} text)
  # Semicolons and brackets would split or join CMake list elements.
  string(REPLACE ";" "@semicolon@" text "${text}")
  string(REPLACE "[" "@open@" text "${text}")
  string(REPLACE "]" "@close@" text "${text}")
  string(REGEX MATCHALL "\n```${language} compiled\n[^`]*\n```" blocks "${text}")
  set(n 0)
  foreach(block IN LISTS blocks)
    math(EXPR n "${n} + 1")
    string(REGEX REPLACE "^\n```${language} compiled\n" "" block "${block}")
    string(REGEX REPLACE "```$" "" block "${block}")
    string(REPLACE "@semicolon@" ";" block "${block}")
    string(REPLACE "@open@" "[" block "${block}")
    string(REPLACE "@close@" "]" block "${block}")
    file(WRITE ${directory}/${language}-${n}.txt "${block}")
  endforeach()
  set(${count} ${n} PARENT_SCOPE)
endfunction()
