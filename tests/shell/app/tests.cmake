quarn_test(shell/app "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios)
if(TARGET shell_app_tests)
  add_dependencies(shell_app_tests quarn-player make-data)
  target_include_directories(shell_app_tests PRIVATE ${CMAKE_SOURCE_DIR})
  # The captured frames are read back with libpng.
  find_package(PNG REQUIRED)
  target_link_libraries(shell_app_tests PRIVATE PNG::PNG)
  # A run against the analytics service stand-in.
  target_link_libraries(shell_app_tests PRIVATE quarn_cloud_service)
  target_compile_definitions(shell_app_tests PRIVATE QUARN_PLAYER_PROGRAM="$<TARGET_FILE:quarn-player>"
                             QUARN_MAKE_DATA_PROGRAM="$<TARGET_FILE:make-data>")
endif()
if(TARGET shell_app_tests)
  target_compile_definitions(shell_app_tests PRIVATE
    QUARN_DEFAULT_INPUT_SCRIPT="${CMAKE_SOURCE_DIR}/tools/make-data/default-input.txt"
    QUARN_DAMAGE_OUTCOME_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/damage-outcome.sh")
endif()
