quarn_test(serialize quarn_engine)
