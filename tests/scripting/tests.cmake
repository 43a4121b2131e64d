quarn_test(scripting quarn_engine)
