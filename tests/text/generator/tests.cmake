quarn_test(text/generator quarn_engine)
