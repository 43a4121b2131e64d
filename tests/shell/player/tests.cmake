quarn_test(shell/player quarn_engine quarn_ios)
