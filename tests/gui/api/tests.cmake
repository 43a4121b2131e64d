quarn_test(gui/api quarn_engine quarn_ios)
