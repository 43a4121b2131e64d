quarn_test(platform/plugins quarn_plugins)
