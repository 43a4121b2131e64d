quarn_test(gfx/threaded quarn_engine)
