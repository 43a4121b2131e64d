quarn_test(gui/windows quarn_engine quarn_ios)
