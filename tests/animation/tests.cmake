quarn_test(animation quarn_engine)
