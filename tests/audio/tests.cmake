quarn_test(audio quarn_engine)
