quarn_test(scene quarn_engine)
