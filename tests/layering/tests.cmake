# The include check over the source tree (no program to build).
add_test(NAME layering.IncludesFollowTheLayers
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayering.cmake)
# The check itself, over a small tree that crosses the layers in every way it knows.
add_test(NAME layering.TheCheckReportsEveryIncludeThatCrossesTheLayers
         COMMAND ${CMAKE_COMMAND} -DCHECK=${CMAKE_CURRENT_LIST_DIR}/CheckLayering.cmake
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/layering-fixture -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayeringFixture.cmake)
