# Checks which folders the source files include from, so the layers stay in
# order:
# - platform/ sits lowest: its layers include nothing but platform/;
# - core/ builds on nothing but itself and the platform layers;
# - every other engine folder (each top-level folder with a CMakeLists that
#   is not the shell, the game, the platform layers, the tools, the tests or
#   the benchmarks) sits below the application shell and the game: it never
#   includes shell/, game/, tools/, tests/ or bench/. The services that
#   engine code calls (input, touches, the screen keyboard, screens, the
#   module table, the player's services) live in engine folders of their own.
#
# Run as: cmake -DSOURCE_DIR=<repository root> -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(_above_engine shell game tools tests bench)
set(_not_engine ${_above_engine} platform)

# Every engine folder takes part, the ones added later too.
file(GLOB _top_lists RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*/CMakeLists.txt")
set(_engine_folders "")
foreach(_list IN LISTS _top_lists)
  get_filename_component(_folder "${_list}" DIRECTORY)
  if(NOT _folder IN_LIST _not_engine)
    list(APPEND _engine_folders "${_folder}")
  endif()
endforeach()
list(SORT _engine_folders)
if(NOT "core" IN_LIST _engine_folders OR NOT "scene" IN_LIST _engine_folders)
  message(FATAL_ERROR "no engine folders found under ${SOURCE_DIR}")
endif()

list(JOIN _above_engine "|" _above_pattern)
set(_violations "")

function(quarn_include_targets file out)
  file(STRINGS "${file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(_targets "")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" _target "${_line}")
    list(APPEND _targets "${_target}")
  endforeach()
  set(${out} "${_targets}" PARENT_SCOPE)
endfunction()

function(quarn_folder_files folder out)
  file(GLOB_RECURSE _files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.inc")
  set(${out} "${_files}" PARENT_SCOPE)
endfunction()

foreach(_folder IN LISTS _engine_folders)
  quarn_folder_files("${_folder}" _files)
  foreach(_file IN LISTS _files)
    file(RELATIVE_PATH _name "${SOURCE_DIR}" "${_file}")
    quarn_include_targets("${_file}" _targets)
    foreach(_target IN LISTS _targets)
      if(_target MATCHES "^(${_above_pattern})/")
        list(APPEND _violations "${_name}: ${_target} (${CMAKE_MATCH_1}/ is above the engine)")
      elseif(_folder STREQUAL "core" AND NOT _target MATCHES "^(core|platform)/")
        list(APPEND _violations "${_name}: ${_target} (core includes only core/ and platform/)")
      endif()
    endforeach()
  endforeach()
endforeach()

# Includes without a folder are the platform layer's own files beside it.
quarn_folder_files(platform _files)
foreach(_file IN LISTS _files)
  file(RELATIVE_PATH _name "${SOURCE_DIR}" "${_file}")
  quarn_include_targets("${_file}" _targets)
  foreach(_target IN LISTS _targets)
    if(_target MATCHES "/" AND NOT _target MATCHES "^platform/")
      list(APPEND _violations "${_name}: ${_target} (platform layers include only platform/)")
    endif()
  endforeach()
endforeach()

if(_violations)
  list(LENGTH _violations _count)
  list(JOIN _violations "\n  " _text)
  message(FATAL_ERROR "${_count} include(s) cross the layers:\n  ${_text}")
endif()
list(JOIN _engine_folders " " _checked)
message(STATUS "layering: no include crosses the layers (engine folders: ${_checked})")
