# Checks which folders the engine's source files include from, so the layers
# stay in order: core builds on nothing but itself and the platform layers,
# and the folders below the application shell never include the shell's
# application, player or platform-bridge code (the input and screen managers
# under shell/input are engine services and stay reachable).
#
# Run as: cmake -DSOURCE_DIR=<repository root> -P CheckLayering.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(_below_shell core serialize scene gfx files render text gui scripting)
set(_violations "")

function(quarn_include_lines file out)
  file(STRINGS "${file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(${out} "${_lines}" PARENT_SCOPE)
endfunction()

foreach(_folder IN LISTS _below_shell)
  file(GLOB_RECURSE _files "${SOURCE_DIR}/${_folder}/*.h" "${SOURCE_DIR}/${_folder}/*.cpp"
       "${SOURCE_DIR}/${_folder}/*.inc")
  foreach(_file IN LISTS _files)
    file(RELATIVE_PATH _name "${SOURCE_DIR}" "${_file}")
    quarn_include_lines("${_file}" _lines)
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" _target "${_line}")
      if(_target MATCHES "^shell/(platform|Classes|player)/")
        list(APPEND _violations "${_name}: ${_target} (the shell is above ${_folder}/)")
      elseif(_folder STREQUAL "core" AND NOT _target MATCHES "^(core|platform)/")
        list(APPEND _violations "${_name}: ${_target} (core includes only core/ and platform/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_violations)
  list(LENGTH _violations _count)
  list(JOIN _violations "\n  " _text)
  message(FATAL_ERROR "${_count} include(s) cross the layers:\n  ${_text}")
endif()
message(STATUS "layering: no include crosses the layers")
