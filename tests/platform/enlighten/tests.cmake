quarn_test(platform/enlighten quarn_enlighten)
