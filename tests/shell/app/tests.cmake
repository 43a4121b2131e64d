quarn_test(shell/app)
if(TARGET shell_app_tests)
  add_dependencies(shell_app_tests quarn-player make-data)
  target_include_directories(shell_app_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(shell_app_tests PRIVATE QUARN_PLAYER_PROGRAM="$<TARGET_FILE:quarn-player>"
                             QUARN_MAKE_DATA_PROGRAM="$<TARGET_FILE:make-data>")
endif()
if(TARGET shell_app_tests)
  target_compile_definitions(shell_app_tests PRIVATE
    QUARN_DEFAULT_INPUT_SCRIPT="${CMAKE_SOURCE_DIR}/tools/make-data/default-input.txt")
endif()
