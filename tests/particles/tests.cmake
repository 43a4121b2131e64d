quarn_test(particles quarn_engine)
