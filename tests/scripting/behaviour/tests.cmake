quarn_test(scripting/behaviour quarn_engine)
