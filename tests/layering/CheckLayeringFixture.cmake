# Runs the include check over a small tree of its own and checks that it
# reports exactly the includes that cross the layers: from every engine
# folder (the ones a later change adds too) into the shell, the game and the
# tools, from core/ into other engine folders, and from platform/ into the
# engine; the shell's and the game's own includes pass.
#
# Run as: cmake -DCHECK=<CheckLayering.cmake> -DWORK_DIR=<scratch folder> -P CheckLayeringFixture.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT CHECK OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK and WORK_DIR must be set")
endif()

# file | include | crosses the layers
set(_cases
    "audio/Mixer.cpp|shell/player/PlayerLoop.h|yes"
    "newfolder/Service.cpp|shell/input/Touches.h|yes"
    "newfolder/Service.h|game/Score.h|yes"
    "scene/Node.cpp|tools/Builder.h|yes"
    "core/Memory.cpp|scene/Node.h|yes"
    "platform/ios/Host.cpp|core/Memory.h|yes"
    "scene/Node.h|core/Memory.h|no"
    "newfolder/Service.cpp|audio/Mixer.h|no"
    "platform/ios/Host.h|platform/ios/Screen.h|no"
    "platform/ios/Host.cpp|Host.inc|no"
    "shell/Loop.cpp|newfolder/Service.h|no"
    "game/Score.cpp|shell/player/PlayerLoop.h|no")

file(REMOVE_RECURSE "${WORK_DIR}")
foreach(_folder core scene audio newfolder shell game)
  file(WRITE "${WORK_DIR}/${_folder}/CMakeLists.txt" "")
endforeach()
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _file)
  list(GET _fields 1 _include)
  file(APPEND "${WORK_DIR}/${_file}" "#include \"${_include}\"\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -P ${CHECK}
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
set(_text "${_out}${_err}")
set(_failures "")
if(_result EQUAL 0)
  list(APPEND _failures "the check passed a tree whose includes cross the layers")
endif()
set(_expected 0)
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _file)
  list(GET _fields 1 _include)
  list(GET _fields 2 _crosses)
  string(FIND "${_text}" "${_file}: ${_include} " _at)
  if(_crosses STREQUAL "yes")
    math(EXPR _expected "${_expected} + 1")
    if(_at EQUAL -1)
      list(APPEND _failures "not reported: ${_file} including ${_include}")
    endif()
  elseif(NOT _at EQUAL -1)
    list(APPEND _failures "reported though allowed: ${_file} including ${_include}")
  endif()
endforeach()
if(NOT _text MATCHES "${_expected} include\\(s\\) cross the layers")
  list(APPEND _failures "the count of ${_expected} crossing includes is missing")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

if(_failures)
  list(JOIN _failures "\n  " _list)
  message(FATAL_ERROR "${_list}\nThe check said:\n${_text}")
endif()
message(STATUS "the include check reports the ${_expected} crossing includes and no other")
