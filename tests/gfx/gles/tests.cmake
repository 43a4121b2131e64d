quarn_test(gfx/gles quarn_engine quarn_ios)
if(TARGET gfx_gles_tests)
  # The default shaders are drawn from the data builder's shader folder.
  target_compile_definitions(gfx_gles_tests PRIVATE QUARN_SHADER_FOLDER="${CMAKE_SOURCE_DIR}/tools/make-data/shaders")
endif()
