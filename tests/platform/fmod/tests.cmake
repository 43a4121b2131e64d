quarn_test(platform/fmod quarn_fmod)
# MP3 and MP2 fixtures are encoded at test time.
target_link_libraries(platform_fmod_tests PRIVATE mp3lame twolame)
