quarn_test(platform/substance quarn_substance)
