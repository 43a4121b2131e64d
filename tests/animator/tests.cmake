quarn_test(animator quarn_engine)
