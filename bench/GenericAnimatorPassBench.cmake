# The controller builders of the animation tests (made by
# ControllerEvaluationBench.cmake, or here when that bench is absent) and the
# Animator tests' controller asset.
if(NOT TARGET gaitwork_controller_builder)
  add_library(gaitwork_controller_builder STATIC
    ${CMAKE_SOURCE_DIR}/tests/animator/ControllerBuilder.cpp
    ${CMAKE_SOURCE_DIR}/tests/animator/GaitworkBuilder.cpp
    ${CMAKE_SOURCE_DIR}/tests/animator/HumanoidBuilder.cpp
    ${CMAKE_SOURCE_DIR}/tests/animator/MuscleClipBuilder.cpp
    ${CMAKE_SOURCE_DIR}/tests/animator/StateMachineBuilder.cpp)
  target_link_libraries(gaitwork_controller_builder PUBLIC quarn_engine GTest::gtest)
endif()
add_library(animator_rig_asset STATIC ${CMAKE_SOURCE_DIR}/tests/animator/RigAsset.cpp)
target_link_libraries(animator_rig_asset PUBLIC gaitwork_controller_builder quarn_engine)
set(QUARN_BENCH_LIBS animator_rig_asset gaitwork_controller_builder quarn_engine)
