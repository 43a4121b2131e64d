quarn_test(net/cloudsvc quarn_engine quarn_ios)
