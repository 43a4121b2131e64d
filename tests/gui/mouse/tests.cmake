quarn_test(gui/mouse quarn_engine quarn_ios)
