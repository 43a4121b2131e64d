quarn_test(core/math quarn_engine)
