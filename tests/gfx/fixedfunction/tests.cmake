quarn_test(gfx/fixedfunction quarn_engine)
