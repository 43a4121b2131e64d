quarn_test(render/shaders quarn_engine)
# The scanner tests read tokens with the generated grammar's token codes.
target_include_directories(render_shaders_tests PRIVATE ${CMAKE_BINARY_DIR}/render/lumaform)
