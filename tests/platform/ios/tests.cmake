quarn_test(platform/ios quarn_ios)
