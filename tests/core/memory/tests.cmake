quarn_test(core/memory quarn_engine)
