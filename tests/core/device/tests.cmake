quarn_test(core/device quarn_engine)
