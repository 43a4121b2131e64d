quarn_test(shell/platform quarn_engine quarn_ios)
