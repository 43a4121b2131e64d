quarn_test(gui/style quarn_engine quarn_ios)
if(TARGET gui_style_tests)
  # The clipping shaders are drawn from the data builder's shader folder.
  target_compile_definitions(gui_style_tests PRIVATE QUARN_SHADER_FOLDER="${CMAKE_SOURCE_DIR}/tools/make-data/shaders")
  # The default skin is checked in the default resources the data builder
  # writes.
  add_dependencies(gui_style_tests make-data)
  target_compile_definitions(gui_style_tests PRIVATE QUARN_MAKE_DATA_PROGRAM="$<TARGET_FILE:make-data>")
endif()
