quarn_test(platform/fmod quarn_fmod)
