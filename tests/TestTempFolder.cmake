# The tests' temporary folder: MODE=make removes FOLDER with everything in it
# and makes it afresh; MODE=check fails, naming what is there, unless FOLDER is
# empty.
if(MODE STREQUAL "make")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
elseif(MODE STREQUAL "check")
  file(GLOB _left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*" "${FOLDER}/.*")
  list(REMOVE_ITEM _left "." "..")
  if(_left)
    list(SORT _left)
    list(JOIN _left ", " _names)
    message(FATAL_ERROR "The tests left these in their temporary folder ${FOLDER}: ${_names}")
  endif()
else()
  message(FATAL_ERROR "TestTempFolder.cmake: MODE is make or check, not '${MODE}'")
endif()
