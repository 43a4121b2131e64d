quarn_test(platform/fmod quarn_fmod)
# MP3 and MP2 fixtures are encoded at test time.
target_link_libraries(platform_fmod_tests PRIVATE mp3lame twolame)
quarn_test_reads_sound_files(platform_fmod_tests)
# An ALSA device that always answers busy, loaded by the tests' own ALSA
# configuration.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUARN_TEST_ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(asound_module_pcm_quarnbusy MODULE ${CMAKE_CURRENT_LIST_DIR}/alsa/BusyPcm.c)
target_link_libraries(asound_module_pcm_quarnbusy PRIVATE PkgConfig::QUARN_TEST_ALSA)
# A plugin of a shared build: ALSA finds its open function by its versioned name.
target_compile_definitions(asound_module_pcm_quarnbusy PRIVATE PIC)
add_dependencies(platform_fmod_tests asound_module_pcm_quarnbusy)
target_compile_definitions(platform_fmod_tests PRIVATE
                           QUARN_BUSY_PCM_PLUGIN="$<TARGET_FILE:asound_module_pcm_quarnbusy>")
