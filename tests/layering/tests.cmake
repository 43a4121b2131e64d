# The include check over the source tree (no program to build).
add_test(NAME layering.IncludesFollowTheLayers
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayering.cmake)
