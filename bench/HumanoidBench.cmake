# The humanoid that the animation tests build.
add_library(gaitwork_humanoid_builder STATIC ${CMAKE_SOURCE_DIR}/tests/animator/HumanoidBuilder.cpp)
target_link_libraries(gaitwork_humanoid_builder PUBLIC quarn_engine)
set(QUARN_BENCH_LIBS gaitwork_humanoid_builder quarn_engine)
