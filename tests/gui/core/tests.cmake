quarn_test(gui/core quarn_engine quarn_ios)
if(TARGET gui_core_tests)
  # The GUI shaders of a drawn frame come from the data builder's shader folder.
  target_compile_definitions(gui_core_tests PRIVATE QUARN_SHADER_FOLDER="${CMAKE_SOURCE_DIR}/tools/make-data/shaders")
endif()
