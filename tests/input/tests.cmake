quarn_test(input quarn_engine quarn_ios)
