# A player run on the device's screen keeps about three processors busy (its
# main thread and two software-renderer threads: the fixture sets
# LP_NUM_THREADS=2); one on the small-screen profile, about one and a half;
# one that fills no pixel (DrawNoPixels) or only those of the frames it
# captures (FillCapturedFramesOnly), about one: its main thread.
# ctest starts the costliest first: the scripted-run test plays four
# small-screen players that fill no pixel at once; the look test one on the
# device's screen that fills its captured frames only (its run is the
# longest); the session tests two or three small-screen runs that fill no
# pixel one after another (counted as one processor, two of them share a
# 2-core machine); the drawer tests a short small-screen launch and then the
# device's screen; the quit-moment test a small-screen session, then eleven
# small-screen sessions that fill no pixel at once, a twelfth ended by a
# quit signal, their twelve short next launches at once, and two short launches
# on the gift's home at once.
set(shell_app_tests_SCHEDULE
    "PlayerProgram.TheSeededScriptedRunPlaysToItsEndTheSameEachTime 4 1000"
    "PlayerProgram.TheSeededRunLooksRightAtEachMoment 2 800"
    "PlayerProgram.ADamagedSaveIsSetAsideAndTheNextRunsPlayOn:PlayerProgram.ASecondSessionStartsFromTheFirstOnesBestStatisticsAndCharacter:PlayerProgram.ARunAfterAKilledRunReadsTheLastWholeSave:DamagedData.ASaveWithValuesOutOfTheirRangeIsKeptWithTheirDefaults 1 500"
    "PlayerProgram.EachDrawerScreenHidesThePlayPanelAndTakesItsTapsFromIt:PlayerProgram.TheMusicAndSoundTogglesFirstShowTheStoredSwitches 2 300"
    "PlayerProgram.ASessionEndedAfterItsRunKeepsWhatTheRunEarned 4 400"
    "* 3 10")
quarn_test(shell/app "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios)
if(TARGET shell_app_tests)
  add_dependencies(shell_app_tests quarn-player make-data serialized-dump)
  quarn_test_reads_sound_files(shell_app_tests)
  target_include_directories(shell_app_tests PRIVATE ${CMAKE_SOURCE_DIR})
  # The captured frames are read back with libpng.
  find_package(PNG REQUIRED)
  target_link_libraries(shell_app_tests PRIVATE PNG::PNG)
  # A run against the analytics service stand-in.
  target_link_libraries(shell_app_tests PRIVATE quarn_cloud_service)
  target_compile_definitions(shell_app_tests PRIVATE QUARN_PLAYER_PROGRAM="$<TARGET_FILE:quarn-player>"
                             QUARN_MAKE_DATA_PROGRAM="$<TARGET_FILE:make-data>"
                             QUARN_SERIALIZED_DUMP_PROGRAM="$<TARGET_FILE:serialized-dump>")
endif()
if(TARGET shell_app_tests)
  target_compile_definitions(shell_app_tests PRIVATE
    QUARN_DEFAULT_INPUT_SCRIPT="${CMAKE_SOURCE_DIR}/tools/make-data/default-input.txt"
    QUARN_SHORT_SESSION_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/short-session-input.txt"
    QUARN_DAMAGE_OUTCOME_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/damage-outcome.sh"
    QUARN_CAMPAIGN_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/campaign.py")
endif()
