quarn_test(files quarn_engine)
