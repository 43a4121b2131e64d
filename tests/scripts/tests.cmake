# The campaign scripts' own tests: Python programs that write their fixtures
# into the tests' temporary folder and remove them.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME campaign.TheCheckNamesEachPlantedFault
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/CampaignCheckTests.py)
  set_tests_properties(campaign.TheCheckNamesEachPlantedFault PROPERTIES
                       ENVIRONMENT "TMPDIR=${QUARN_TEST_TEMP_FOLDER}" FIXTURES_REQUIRED quarn_test_temp)
  add_test(NAME crawl.EachPressDoesWhatItsButtonSays
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/CrawlPressTests.py)
  set_tests_properties(crawl.EachPressDoesWhatItsButtonSays PROPERTIES
                       ENVIRONMENT "TMPDIR=${QUARN_TEST_TEMP_FOLDER}" FIXTURES_REQUIRED quarn_test_temp)
endif()
# The campaigns run on a stand-in build folder of their own (a CMake project
# configured at test time) and count every case's verdict with jobs at once.
find_program(QUARN_NINJA ninja)
if(Python3_Interpreter_FOUND AND QUARN_NINJA)
  add_test(NAME campaign.EveryVerdictCountsOnTheBuildGiven
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/CampaignJobsTests.py)
  set_tests_properties(campaign.EveryVerdictCountsOnTheBuildGiven PROPERTIES
                       ENVIRONMENT "TMPDIR=${QUARN_TEST_TEMP_FOLDER}" FIXTURES_REQUIRED quarn_test_temp TIMEOUT 600)
endif()
