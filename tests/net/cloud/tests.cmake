quarn_test(net/cloud quarn_engine quarn_ios)
