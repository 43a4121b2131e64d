quarn_test(net quarn_engine quarn_ios)
