quarn_test(text quarn_engine)
