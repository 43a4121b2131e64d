quarn_test(platform/ios quarn_ios)
if(TARGET platform_ios_tests)
  # The leak check test loads a module with a thread-local at run time.
  add_library(quarn_thread_local_module MODULE ${CMAKE_SOURCE_DIR}/tests/platform/ios/module/ThreadLocalModule.cpp)
  add_dependencies(platform_ios_tests quarn_thread_local_module)
  target_compile_definitions(platform_ios_tests PRIVATE QUARN_THREAD_LOCAL_MODULE="$<TARGET_FILE:quarn_thread_local_module>")
endif()
