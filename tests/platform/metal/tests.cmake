quarn_test(platform/metal quarn_metal)
