quarn_test(gfx/gles quarn_engine quarn_ios)
