quarn_test(text quarn_engine)
if(TARGET text_tests)
  # The built-in font is checked in the default resources the data builder
  # writes.
  add_dependencies(text_tests make-data)
  target_compile_definitions(text_tests PRIVATE QUARN_MAKE_DATA_PROGRAM="$<TARGET_FILE:make-data>")
endif()
