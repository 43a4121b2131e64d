quarn_test(gfx/device quarn_engine)
