# Each player run keeps about three processors busy (its main thread and two
# software-renderer threads: the fixture sets LP_NUM_THREADS=2). The seeded
# sessions are the longest tests of the suite: ctest starts them first. The
# scripted-run test plays three players at once.
set(shell_app_tests_SCHEDULE
    "PlayerProgram.TheSeededScriptedRunPlaysToItsEndTheSameEachTime 9 1000"
    "PlayerProgram.TheSeededRunLooksRightAtEachMoment:PlayerProgram.ADamagedSaveIsSetAsideAndTheNextRunsPlayOn:PlayerProgram.ASecondSessionStartsFromTheFirstOnesBestAndStatistics:PlayerProgram.ARunAfterAKilledRunReadsTheLastWholeSave 3 500"
    "* 3 10")
quarn_test(shell/app "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios)
if(TARGET shell_app_tests)
  add_dependencies(shell_app_tests quarn-player make-data)
  quarn_test_reads_sound_files(shell_app_tests)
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
    QUARN_SHORT_SESSION_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/short-session-input.txt"
    QUARN_DAMAGE_OUTCOME_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/damage-outcome.sh")
endif()
