quarn_test(scriptapi quarn_engine)
