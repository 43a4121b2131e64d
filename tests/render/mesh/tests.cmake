quarn_test(render/mesh quarn_engine)
if(TARGET render_mesh_tests)
  # The built-in meshes are checked in the default resources the data
  # builder writes.
  add_dependencies(render_mesh_tests make-data)
  target_compile_definitions(render_mesh_tests PRIVATE QUARN_MAKE_DATA_PROGRAM="$<TARGET_FILE:make-data>")
endif()
