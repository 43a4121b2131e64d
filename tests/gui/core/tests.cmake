quarn_test(gui/core quarn_engine quarn_ios)
