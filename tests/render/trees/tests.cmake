quarn_test(render/trees quarn_engine quarn_ios)
