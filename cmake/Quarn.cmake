# Adds every C++ source below the given folders (relative to the calling
# CMakeLists) to the engine library.
function(quarn_engine_sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    target_sources(quarn_engine PRIVATE ${_srcs})
  endforeach()
endfunction()

# The tests' temporary folder: ctest runs every test of the test programs with
# TMPDIR there; it is made empty before the first of them and checked to be
# empty after the last (the fixture quarn_test_temp, tests/CMakeLists.txt).
set(QUARN_TEST_TEMP_FOLDER ${CMAKE_BINARY_DIR}/test-temp)

# One test executable per source folder: tests/<folder>/*.cpp becomes
# <folder with / replaced by _>_tests, linked against the given libraries.
function(quarn_test folder)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  string(REPLACE "/" "_" _name "${folder}")
  set(_target ${_name}_tests)
  add_executable(${_target} ${_srcs})
  target_link_libraries(${_target} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  quarn_speed_up_test(${_target} ${ARGN})
  # The player programs' tests play whole scripted runs, drawn by the software
  # renderer: a minute on an idle machine, several on a loaded or 2-core one.
  # Sanitizer builds run several times slower again.
  if(_target STREQUAL "shell_app_tests")
    set(_timeout 900)
  else()
    set(_timeout 300)
  endif()
  if(QUARN_SANITIZE)
    math(EXPR _timeout "${_timeout} * 3")
  endif()
  set(_temp_properties ENVIRONMENT "TMPDIR=${QUARN_TEST_TEMP_FOLDER}" FIXTURES_REQUIRED quarn_test_temp)
  # <target>_SCHEDULE, when set, tells ctest how heavy the program's tests
  # are: entries "FILTER PROCESSORS COST", a GoogleTest filter of tests (":"
  # between names) with the processors each of them keeps busy and its cost
  # (ctest starts the costliest first); "*" for all the others.
  if(NOT DEFINED ${_target}_SCHEDULE)
    gtest_discover_tests(${_target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${_timeout} ${_temp_properties})
    return()
  endif()
  set(_named "")
  foreach(_entry IN LISTS ${_target}_SCHEDULE)
    separate_arguments(_fields UNIX_COMMAND "${_entry}")
    list(GET _fields 0 _filter)
    list(GET _fields 1 _processors)
    list(GET _fields 2 _cost)
    if(_filter STREQUAL "*")
      set(_filter "-${_named}")
    elseif(_named)
      string(APPEND _named ":${_filter}")
    else()
      set(_named "${_filter}")
    endif()
    gtest_discover_tests(${_target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${_filter}"
                         PROPERTIES TIMEOUT ${_timeout} PROCESSORS ${_processors} COST ${_cost} ${_temp_properties})
  endforeach()
endfunction()

# A Google Benchmark program from bench/<name>.cpp.
function(quarn_bench name)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/bench/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()

# Sound files are read back in tests with libsndfile, as other tools read them.
function(quarn_test_reads_sound_files target)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QUARN_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  target_link_libraries(${target} PRIVATE PkgConfig::QUARN_TEST_SNDFILE)
endfunction()
