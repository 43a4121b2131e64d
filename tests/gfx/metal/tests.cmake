quarn_test(gfx/metal quarn_engine)
