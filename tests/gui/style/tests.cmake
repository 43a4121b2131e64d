quarn_test(gui/style quarn_engine quarn_ios)
if(TARGET gui_style_tests)
  # The clipping shaders are drawn from the data builder's shader folder.
  target_compile_definitions(gui_style_tests PRIVATE QUARN_SHADER_FOLDER="${CMAKE_SOURCE_DIR}/tools/make-data/shaders")
endif()
