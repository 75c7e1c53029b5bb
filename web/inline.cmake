cmake_minimum_required(VERSION 3.25)
# Writes the page as one file: the template index.html with its style and
# every script put in place, so that it loads nothing from anywhere.
# Called by the build with TEMPLATE, STYLE, ZIP_LIBRARY, ZIP_LICENSE,
# DEALER, SCRIPT, VERSION and OUTPUT set.
file(READ "${TEMPLATE}" page)
file(READ "${STYLE}" style)
file(READ "${ZIP_LICENSE}" zip_license)

# A script's text ends at the first "</script"; one that holds it, or "<!--",
# would break the page, so such a script stops the build.
function(read_script path variable)
  file(READ "${path}" text)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</script" closing)
  string(FIND "${text}" "<!--" opening)
  if(NOT closing EQUAL -1 OR NOT opening EQUAL -1)
    message(FATAL_ERROR "${path} holds \"</script\" or \"<!--\" and cannot be put inside the page")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
read_script("${ZIP_LIBRARY}" zip_library)
read_script("${DEALER}" dealer)
read_script("${SCRIPT}" script)
string(REPLACE "--" "- -" zip_license "${zip_license}")

# One quoted argument: the scripts' semicolons must not split it as a list.
set(scripts "<!-- The zip library fflate, from npm:\n${zip_license}-->\n<script>\n${zip_library}\n</script>\n<script>\n${dealer}\n</script>\n<script>\n${script}\n</script>")
foreach(placeholder "@STYLE@" "@SCRIPTS@" "@VERSION@")
  string(FIND "${page}" "${placeholder}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no ${placeholder}")
  endif()
endforeach()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@SCRIPTS@" "${scripts}" page "${page}")
file(WRITE "${OUTPUT}.new" "${page}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
