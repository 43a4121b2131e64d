quarn_test(render/lighting/gi quarn_engine)
