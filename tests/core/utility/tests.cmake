quarn_test(core/utility quarn_engine)
