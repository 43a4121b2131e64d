quarn_test(core/threads quarn_engine)
