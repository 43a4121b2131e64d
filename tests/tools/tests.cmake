quarn_test(tools)
if(TARGET tools_tests)
  set(_programs quarn-player serialized-dump make-data make-metadata quarn-window quarn-hostinfo)
  add_dependencies(tools_tests ${_programs})
  target_include_directories(tools_tests PRIVATE ${CMAKE_SOURCE_DIR})
  # The content's pictures are plain pixel work, tested on their own.
  target_sources(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/make-data/Pictures.cpp)
  # The dump's reading of a file's bytes, for its fuzzer's fixed inputs.
  target_sources(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/serialized-dump/SerializedDump.cpp)
  target_link_libraries(tools_tests PRIVATE quarn_engine)
  target_compile_definitions(tools_tests PRIVATE
    QUARN_SOURCE_FOLDER="${CMAKE_SOURCE_DIR}"
    QUARN_PLAYER_PROGRAM="$<TARGET_FILE:quarn-player>"
    QUARN_SERIALIZED_DUMP_PROGRAM="$<TARGET_FILE:serialized-dump>"
    QUARN_MAKE_DATA_PROGRAM="$<TARGET_FILE:make-data>"
    QUARN_MAKE_METADATA_PROGRAM="$<TARGET_FILE:make-metadata>"
    QUARN_WINDOW_PROGRAM="$<TARGET_FILE:quarn-window>"
    QUARN_HOSTINFO_PROGRAM="$<TARGET_FILE:quarn-hostinfo>")
endif()
