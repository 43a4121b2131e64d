quarn_test(platform/runtime quarn_runtime)
