quarn_test(shell/input quarn_engine quarn_ios)
