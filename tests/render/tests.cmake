quarn_test(render quarn_engine)
