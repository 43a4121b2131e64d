# The controller, state machine, clip and humanoid builders of the animation tests.
add_library(gaitwork_controller_builder STATIC
  ${CMAKE_SOURCE_DIR}/tests/animator/ControllerBuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/animator/GaitworkBuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/animator/HumanoidBuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/animator/MuscleClipBuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/animator/StateMachineBuilder.cpp)
target_link_libraries(gaitwork_controller_builder PUBLIC quarn_engine GTest::gtest)
set(QUARN_BENCH_LIBS gaitwork_controller_builder quarn_engine)
