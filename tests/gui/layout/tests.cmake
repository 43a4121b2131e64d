quarn_test(gui/layout quarn_engine quarn_ios)
