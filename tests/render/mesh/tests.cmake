quarn_test(render/mesh quarn_engine)
