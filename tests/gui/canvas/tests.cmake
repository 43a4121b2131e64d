quarn_test(gui/canvas quarn_engine quarn_ios)
if(TARGET gui_canvas_tests)
  # The drawn tests use the data builder's vertex-colour shader.
  target_compile_definitions(gui_canvas_tests PRIVATE QUARN_SHADER_FOLDER="${CMAKE_SOURCE_DIR}/tools/make-data/shaders")
endif()
