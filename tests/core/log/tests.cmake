quarn_test(core/log quarn_engine)
