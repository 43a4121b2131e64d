quarn_test(net/legacy quarn_engine quarn_ios)
