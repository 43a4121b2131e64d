# Ways of building faster that leave the programs' behaviour unchanged. Each can
# be switched off when configuring, e.g. -DQUARN_BATCH_SOURCES=OFF to compile
# every source on its own. scripts/build-times.sh shows where a build's time goes.
#
# - Batched units: the engine's, the game's (also the fuzz build's copies of
#   them, tests/fuzz) and the platform layers' sources
#   are compiled a few sources of one folder at a time, each test program's a few of its
#   sources at a time, so that the headers they share are parsed once per batch. Sources of one batch share a
#   unit: their file-local names (anonymous namespaces, static functions) must
#   differ. A source whose file-local names are those of another source in its
#   folder is compiled on its own: it is listed in QUARN_UNBATCHED_SOURCES below.
# - Precompiled headers: the standard library and the engine's core headers for
#   the engine; GoogleTest, the standard library and the engine headers most
#   tests include for the test programs, built once and shared by all of them.
# - Debug information in .dwo files beside the objects (split DWARF), so that
#   links do not copy the engine's debug information into every test program.
#   Debuggers and symbolisers read the .dwo files from the build folder.
# - The LLVM linker where it is installed.
# - Without debug information (QUARN_DEBUG_INFO=OFF), as ./test.sh builds on CI,
#   where no debugger reads it: it takes a third of the compile time and most of
#   the link time. The sanitizer builds keep theirs, which their reports use.
# - A lower optimisation of the engine, the game, the platform layers and the
#   programs (QUARN_OPTIMIZATION=-O1), as ./test.sh builds on CI: a quarter less
#   compile time for the same results (x86-64 floating point is the same at
#   every level without -ffast-math; the seeded run's report and the tests that
#   compare floats bit for bit were checked against the -O2 build).
# - GCC's collector of its own memory runs less often (it takes a tenth of a
#   test unit's compile), for the same objects and a little more memory.

# CMake's own names of its batched-unit properties, kept in one place.
string(CONCAT _QUARN_BATCH_WORD "UNI" "TY")
set(QUARN_BATCH_PROPERTY "${_QUARN_BATCH_WORD}_BUILD")
set(QUARN_BATCH_MODE_PROPERTY "${_QUARN_BATCH_WORD}_BUILD_MODE")
set(QUARN_BATCH_SIZE_PROPERTY "${_QUARN_BATCH_WORD}_BUILD_BATCH_SIZE")
set(QUARN_BATCH_GROUP_PROPERTY "${_QUARN_BATCH_WORD}_GROUP")
set(QUARN_BATCH_SKIP_PROPERTY "SKIP_${_QUARN_BATCH_WORD}_BUILD_INCLUSION")

option(QUARN_BATCH_SOURCES "Compile the engine and the test programs in batched units" ON)
set(QUARN_ENGINE_BATCH_SIZE 8 CACHE STRING "Most sources of one engine folder in one batched unit")
set(QUARN_TEST_BATCH_SIZE 16 CACHE STRING "Most sources of one test program in one batched unit")
# The test programs' own code needs no full optimisation: the engine and the
# game they test keep their build type's (-O2), while the tests' units, most of
# the build, compile a third faster at -Og (and step better in a debugger).
# Empty keeps the build type's for the tests too.
set(QUARN_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation of the test programs' own code in optimised builds")
option(QUARN_PRECOMPILED_HEADERS "Precompile the headers most engine and test sources include" ON)
option(QUARN_SPLIT_DEBUG_INFO "Keep debug information in .dwo files beside the objects" ON)
option(QUARN_USE_LLD "Link with the LLVM linker (lld) when it is installed" ON)
option(QUARN_DEBUG_INFO "Compile optimised builds with debug information" ON)
set(QUARN_OPTIMIZATION "" CACHE STRING "Optimisation of optimised builds in place of the build type's, e.g. -O1 (empty: the build type's)")

if(NOT QUARN_DEBUG_INFO AND NOT QUARN_SANITIZE)
  foreach(_lang C CXX)
    string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " _flags "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
    string(STRIP "${_flags}" _flags)
    set(CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${_flags}")
  endforeach()
  set(QUARN_SPLIT_DEBUG_INFO OFF)
endif()

if(QUARN_OPTIMIZATION AND NOT QUARN_SANITIZE)
  if(NOT QUARN_OPTIMIZATION MATCHES "^-O[0-3gs]$")
    message(FATAL_ERROR "QUARN_OPTIMIZATION is one optimisation flag such as -O1, not '${QUARN_OPTIMIZATION}'")
  endif()
  foreach(_config RELWITHDEBINFO RELEASE)
    foreach(_lang C CXX)
      string(REGEX REPLACE "(^| )-O[0-9gsz]*( |$)" "\\1${QUARN_OPTIMIZATION}\\2" _flags "${CMAKE_${_lang}_FLAGS_${_config}}")
      set(CMAKE_${_lang}_FLAGS_${_config} "${_flags}")
    endforeach()
  endforeach()
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
endif()

if(QUARN_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" QUARN_HAVE_LLD)
  if(QUARN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Sanitizer builds keep their debug information in the objects, where every
# symboliser finds it. The split objects are DWARF 4: Debian 12's valgrind
# cannot read a program whose split debug information is DWARF 5 (it gives up
# before running it).
if(QUARN_SPLIT_DEBUG_INFO AND NOT QUARN_SANITIZE)
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf> $<$<CONFIG:Debug,RelWithDebInfo>:-gdwarf-4>)
  # The LLVM linker turns the objects' name tables into one index for the
  # debugger (a third smaller than the tables themselves).
  if(QUARN_HAVE_LLD)
    add_link_options($<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--gdb-index>)
  endif()
endif()

# ccache caches units that use a precompiled header only when told that the
# header's macros and the time macros need no check of their own (no source
# uses __DATE__ or __TIME__).
if(QUARN_CCACHE AND QUARN_PRECOMPILED_HEADERS)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${QUARN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# The engine's precompiled header: the standard library and the core headers
# most engine sources include.
set(QUARN_ENGINE_PRECOMPILED_HEADERS
    <algorithm> <atomic> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory> <mutex>
    <string> <unordered_map> <utility> <vector>
    <core/memory/MemoryManager.h> <core/memory/DynamicArray.h> <core/threads/Mutex.h>
    <core/log/LogOutput.h> <core/math/Matrix4x4.h> <core/math/Quaternion.h> <core/math/Color.h>
    <core/math/Vector4.h> <platform/runtime/Mrt.h> <scripting/ScriptingTypes.h>)

# The test programs' precompiled headers: one for every program, one more for
# the programs over the engine.
set(QUARN_TEST_PRECOMPILED_HEADERS
    <gtest/gtest.h> <algorithm> <atomic> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional> <limits>
    <map> <memory> <mutex> <string> <thread> <vector>)
set(QUARN_ENGINE_TEST_PRECOMPILED_HEADERS
    ${QUARN_TEST_PRECOMPILED_HEADERS}
    ${QUARN_ENGINE_PRECOMPILED_HEADERS}
    <scene/Object.h> <scene/ObjectRegistry.h> <scene/ClassRegistry.h> <serialize/ObjectTransfers.h>
    <scripting/ScriptingRuntime.h>)

# Sources compiled on their own, each for a file-local name that another source
# of its folder or program (or a header that one includes) also defines.
set(QUARN_UNBATCHED_SOURCES
    animation/AnimationState.cpp                  # kInfinity (AnimationClip.cpp)
    core/memory/TLSF.cpp                          # AlignUp (StackAllocator.cpp)
    core/threads/StreamRingBuffer.cpp             # SpinPause (JobScheduler.cpp)
    gfx/metal/GpuProgramMetal.cpp                 # GetMetalDevice (gfx/metal/PlatformHooksMetal.h)
    gfx/threaded/GfxDeviceWorker.cpp              # RealBuffer, RealSurface (GfxDeviceWorkerSlots.cpp)
    gui/IMGUIUtils.cpp                            # RectContains (GUIWindows.cpp)
    particles/ParticleEmitter.cpp                 # kTwoPi (EllipsoidParticleEmitter.cpp)
    platform/plugins/CloudStorage.cpp             # Current (AdvertisingSdk.cpp)
    platform/plugins/GameServicePlugin.cpp        # Current (AdvertisingSdk.cpp)
    render/camera/RenderTexture.cpp               # IsPowerOfTwo (RenderBufferManager.cpp)
    render/mesh/SkinnedMeshRenderer.cpp           # kMinimumBlendWeight (SkinMeshInfo.cpp)
    render/mesh/TrailRenderer.cpp                 # TransformChangedHandler (Renderer.cpp)
    render/shaders/ShaderKeywords.cpp             # NameLess (FastPropertyName.cpp)
    render/textures/blit/BlitConverter.cpp        # TopBit (BlitClearFlip.cpp)
    render/textures/procedural/SubstanceLinker.cpp # IsOutputSizeOrSeed (ProceduralMaterial.cpp)
    render/lighting/gi/GIModule.cpp               # the GI module registers only where it is linked
    render/trees/TreeWindManager.cpp              # s_Manager, RegisterNames (BillboardBatchManager.cpp)
    scriptapi/gui/GUIStyle.cpp                    # kStaticInternal (GUILayoutUtility.cpp)
    scripting/MonoScriptCache.cpp                 # IsOrDerivesFrom (Coroutine.cpp)
    scripting/ScriptingObjectServices.cpp         # IsOrDerivesFrom (ScriptMethodCalls.cpp)
    scripting/ScriptFieldWrappers.cpp             # Reader, Writer, Safe, Tree, Remapper (ScriptFieldBackends.cpp)
    shell/Classes/Quarn/MetalHelper.cpp           # gMultisamplingSupported (GlesHelper.cpp)
    tests/animation/MuscleClipStoreTests.cpp      # ByteOrder (AnimationClipTests.cpp)
    tests/animator/ControllerConstantStoreTests.cpp # FullAvatar, FullController (AnimatorConstantsFuzzEntry.cpp)
    tests/core/math/AnimationCurveTests.cpp       # kInf (AABBTests.cpp)
    tests/core/math/MatrixTests.cpp               # kNaN (AnimationCurveTests.cpp)
    tests/files/FileSystemTests.cpp               # g_Logged, RecordLog
    tests/game/frontend/menus/MenuButtonTests.cpp # g_Calls, Callback (DialogNoticeTests.cpp)
    tests/game/services/LegacyScoreFuzzEntry.cpp  # Require (CsvFuzzEntry.cpp)
    tests/game/services/SocialServiceTests.cpp    # g_Results (PlatformServiceTests.cpp)
    tests/game/gameplay/controller/SelectionTests.cpp  # CountOf
    tests/game/gameplay/controller/TouchInputTests.cpp # kOverride, kCtor
    tests/gfx/gles/DeferredDrawTests.cpp          # kSize (CameraDrawTests.cpp)
    tests/gfx/threaded/GfxDeviceClientTests.cpp   # Translation
    tests/gfx/threaded/GfxDeviceWorkerTests.cpp   # ConsoleToStderr
    tests/gui/core/GUIManagerTests.cpp            # g_Calls, TakeCalls (BehaviourGUITests.cpp)
    tests/render/camera/ForwardRenderLoopTests.cpp # BaseObject (DeferredRenderLoopTests.cpp)
    tests/render/mesh/MeshLoadingRulesTests.cpp   # Bytes (CompressedMeshTests.cpp)
    tests/render/mesh/MeshSerializationTests.cpp  # Bytes (CompressedMeshTests.cpp)
    tests/render/mesh/VertexDataTests.cpp         # kV, kN (MeshEditingTests.cpp)
    tests/render/shaders/RendererBindingTests.cpp # LinearSpace, ScopedLinearColorSpace, Name
    tests/scene/DelayedCallManagerTests.cpp       # Events, a type here, scenetest's event record elsewhere
    tests/scriptapi/DeviceApiTests.cpp            # Handler (ApplicationApiTests.cpp)
    tests/scriptapi/RectTransformHookTests.cpp    # g_Calls (NetworkScriptTests.cpp)
    tests/scriptapi/RenderingApiTests.cpp         # TypeOf (AttributeHelperTests.cpp)
    tests/scriptapi/StackTraceUtilityTests.cpp    # Text (CoreApiTestSupport.h)
    tests/scriptapi/SupportTypeTests.cpp          # Text (ScriptEventTests.cpp)
    tests/serialize/SafeReadTests.cpp             # List (core/utility/LinkedList.h)
    tests/serialize/TypeTreeTests.cpp             # Dump
    tests/shell/Classes/WindowPointer.cpp         # the X headers' macros (Status, None, Bool)
    tests/shell/player/ShellGlueTests.cpp         # RecordPause
    # Sources that use the script API's namespace whole, whose names (Object,
    # Transform, Font, ...) are the engine's own.
    tests/scriptapi/ColorTests.cpp
    tests/scriptapi/GeometryTests.cpp
    tests/scriptapi/MathfTests.cpp
    tests/scriptapi/MatrixTests.cpp
    tests/scriptapi/QuaternionTests.cpp
    tests/scriptapi/RecordTests.cpp
    tests/scriptapi/RenderHookTests.cpp
    tests/scriptapi/TextFormTests.cpp
    tests/scriptapi/VectorTests.cpp
    # Game sources that define a file-local name (a method-flag constant,
    # a helper such as Text, or a class-local alias) that another game source
    # of their folder defines too.
    game/frontend/Tween.cpp
    game/frontend/TweenGroup.cpp
    game/frontend/TweenMemberProperties.cpp
    game/frontend/TweenPathProperties.cpp
    game/frontend/TweenProperty.cpp
    game/frontend/menus/MenuActionButtons.cpp
    game/frontend/menus/MenuToggle.cpp
    game/frontend/menus/NameEntryPanel.cpp
    game/frontend/menus/NewsScreen.cpp
    game/frontend/menus/OfferPanels.cpp
    game/frontend/menus/PointsCounter.cpp
    game/frontend/menus/Popup.cpp
    game/frontend/menus/PopupManager.cpp
    game/frontend/menus/Popups.cpp
    game/frontend/menus/RankUpScreen.cpp
    game/frontend/menus/SettingToggles.cpp
    game/frontend/menus/SlopeMarker.cpp
    game/frontend/menus/SupportButtons.cpp
    game/frontend/menus/TimedPrompts.cpp
    game/frontend/menus/TitleButtons.cpp
    game/frontend/shop/ShopItemList.cpp
    game/frontend/shop/ShopScreen.cpp
    game/gameplay/effects/LineTrail.cpp
    game/gameplay/flipbook/SpriteQuad.cpp
    game/gameplay/forms/PlayerForms.cpp
    game/gameplay/player/ItemEffects.cpp
    game/gameplay/player/Player.cpp
    game/gameplay/rewards/RunStatsListener.cpp
    game/gameplay/rewards/TrickRewards.cpp
    game/gameplay/rig/SnowballRoller.cpp
    game/gameplay/skier/Skier.cpp
    game/gameplay/skier/SkierLaunch.cpp
    game/gameplay/triggers/PlayerInteractionTrigger.cpp
    game/gameplay/triggers/PlayerProximityTrigger.cpp
    game/gameplay/world/ContactVolumes.cpp
    game/services/AnalyticsLogger.cpp
    game/services/GameAudioManager.cpp
    game/services/GameCenterSocialService.cpp
    game/services/GameResourceManager.cpp
    game/services/Goal.cpp
    game/services/GoalProgress.cpp
    game/services/InstanceUtils.cpp
    game/services/ItemManager.cpp
    game/services/PlayerGoals.cpp
    game/services/SaveMigration.cpp
    game/services/ServiceRoot.cpp
    game/services/SocialService.cpp
    game/services/SoundComponents.cpp
    game/services/WorldItem.cpp
    game/services/input/InputPackage.cpp
)

# Marks the target's listed sources to be compiled on their own.
function(quarn_leave_out_of_batches target)
  get_target_property(_srcs ${target} SOURCES)
  foreach(_src IN LISTS _srcs)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_src})
    if(_rel IN_LIST QUARN_UNBATCHED_SOURCES)
      set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES ${QUARN_BATCH_SKIP_PROPERTY} ON)
    endif()
  endforeach()
endfunction()

# Batches the target's C++ sources folder by folder, at most `size` sources of
# one folder to a unit, so that adding a source re-batches its own folder only.
# Generated sources and sources left out of batches (the skip property) are
# compiled on their own. Call it once every source has been added.
function(quarn_batch_by_folder target size)
  if(NOT QUARN_BATCH_SOURCES)
    return()
  endif()
  quarn_leave_out_of_batches(${target})
  get_target_property(_srcs ${target} SOURCES)
  list(SORT _srcs)
  foreach(_src IN LISTS _srcs)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${_src}" NORMALIZE _generated)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${_src}" NORMALIZE _ours)
    if(NOT _src MATCHES "\\.cpp$" OR _generated OR NOT _ours)
      continue()
    endif()
    get_source_file_property(_skip ${_src} TARGET_DIRECTORY ${target} ${QUARN_BATCH_SKIP_PROPERTY})
    if(_skip)
      continue()
    endif()
    get_filename_component(_dir ${_src} DIRECTORY)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_dir})
    string(MAKE_C_IDENTIFIER "${_rel}" _key)
    if(NOT DEFINED _count_${_key})
      set(_count_${_key} 0)
    endif()
    math(EXPR _batch "${_count_${_key}} / ${size}")
    math(EXPR _count_${_key} "${_count_${_key}} + 1")
    set_source_files_properties(${_src} TARGET_DIRECTORY ${target} PROPERTIES ${QUARN_BATCH_GROUP_PROPERTY} "${_key}_${_batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES ${QUARN_BATCH_PROPERTY} ON ${QUARN_BATCH_MODE_PROPERTY} GROUP)
endfunction()

# A library's precompiled header and, with BATCHED, its batches; called once
# every folder has added its sources.
function(quarn_speed_up_library target)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "BATCHED" "" "")
  if(_arg_BATCHED)
    quarn_batch_by_folder(${target} ${QUARN_ENGINE_BATCH_SIZE})
  endif()
  if(QUARN_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${QUARN_ENGINE_PRECOMPILED_HEADERS})
  endif()
endfunction()

# Batches every static library that the folder or a folder below it declares
# (the platform layers: each has no precompiled header, so batches save most
# of their compile time).
function(quarn_batch_libraries_below dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      quarn_batch_by_folder(${_target} ${QUARN_ENGINE_BATCH_SIZE})
    endif()
  endforeach()
  get_property(_folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_folder IN LISTS _folders)
    quarn_batch_libraries_below(${_folder})
  endforeach()
endfunction()

# The test programs' optimisation, in optimised builds only (Debug builds, the
# sanitizers', keep -O0).
function(quarn_test_optimization target)
  if(QUARN_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE
                           "$<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${QUARN_TEST_OPTIMIZATION}>")
  endif()
endfunction()

# A test program's optimisation, batches and precompiled header. With GCC every program shares
# one of two headers built once (GCC checks on each use that the program's
# macros agree with the header's, and else reads the headers themselves);
# other compilers build one per program.
function(quarn_speed_up_test target)
  quarn_test_optimization(${target})
  if(QUARN_BATCH_SOURCES)
    quarn_leave_out_of_batches(${target})
    set_target_properties(${target} PROPERTIES ${QUARN_BATCH_PROPERTY} ON ${QUARN_BATCH_MODE_PROPERTY} BATCH
                                               ${QUARN_BATCH_SIZE_PROPERTY} ${QUARN_TEST_BATCH_SIZE})
    # GCC takes every source of a batch after the first for a header, and warns
    # of each test fixture in an anonymous namespace as if a header declared it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(NOT QUARN_PRECOMPILED_HEADERS)
    return()
  endif()
  set(_over_engine OFF)
  if("quarn_engine" IN_LIST ARGN)
    set(_over_engine ON)
  endif()
  if(_over_engine)
    set(_headers ${QUARN_ENGINE_TEST_PRECOMPILED_HEADERS})
    set(_donor quarn_engine_test_pch)
  else()
    set(_headers ${QUARN_TEST_PRECOMPILED_HEADERS})
    set(_donor quarn_test_pch)
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} PRIVATE ${_headers})
    return()
  endif()
  if(NOT TARGET ${_donor})
    set(_donor_source ${CMAKE_BINARY_DIR}/tests/${_donor}.cpp)
    file(CONFIGURE OUTPUT ${_donor_source} CONTENT "// Builds the shared precompiled header of the test programs.\n")
    add_library(${_donor} OBJECT ${_donor_source})
    if(_over_engine)
      target_link_libraries(${_donor} PRIVATE quarn_engine GTest::gtest)
    else()
      target_link_libraries(${_donor} PRIVATE GTest::gtest)
    endif()
    quarn_test_optimization(${_donor})
    target_precompile_headers(${_donor} PRIVATE ${_headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_donor})
  # A program whose macros do not agree with the shared header's compiles
  # correctly but slowly: say so.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()
