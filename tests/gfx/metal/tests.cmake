quarn_test(gfx/metal quarn_engine)
if(TARGET gfx_metal_tests)
  # The built-in clear shader is read from the data builder's shader folder.
  target_compile_definitions(gfx_metal_tests PRIVATE QUARN_SHADER_FOLDER="${CMAKE_SOURCE_DIR}/tools/make-data/shaders")
endif()
