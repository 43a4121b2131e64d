# The scripted run of the default data, played by the player program: the
# benchmark runs the programs the build makes, so it waits for them.
set(QUARN_BENCH_LIBS quarn_engine)
cmake_language(DEFER CALL add_dependencies ScriptedRunBench quarn-player make-data)
cmake_language(DEFER CALL target_compile_definitions ScriptedRunBench PRIVATE
  "QUARN_PLAYER_PROGRAM=\"$<TARGET_FILE:quarn-player>\""
  "QUARN_MAKE_DATA_PROGRAM=\"$<TARGET_FILE:make-data>\""
  "QUARN_DEFAULT_INPUT_SCRIPT=\"${CMAKE_SOURCE_DIR}/tools/make-data/default-input.txt\"")
cmake_language(DEFER CALL target_include_directories ScriptedRunBench PRIVATE ${CMAKE_SOURCE_DIR})
