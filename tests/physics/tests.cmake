quarn_test(physics quarn_engine)
