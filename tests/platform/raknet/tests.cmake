quarn_test(platform/raknet quarn_raknet)
