quarn_test(shell/Classes quarn_engine quarn_ios)
