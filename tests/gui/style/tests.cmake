quarn_test(gui/style quarn_engine quarn_ios)
