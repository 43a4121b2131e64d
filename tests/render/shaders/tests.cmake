quarn_test(render/shaders quarn_engine)
# The scanner tests read tokens with the generated grammar's token codes.
target_include_directories(render_shaders_tests PRIVATE ${CMAKE_BINARY_DIR}/render/lumaform)
# The default shaders are checked in the data the data builder writes.
add_dependencies(render_shaders_tests make-data)
target_compile_definitions(render_shaders_tests PRIVATE QUARN_MAKE_DATA_PROGRAM="$<TARGET_FILE:make-data>")
