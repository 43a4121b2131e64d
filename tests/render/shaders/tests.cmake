quarn_test(render/shaders quarn_engine)
