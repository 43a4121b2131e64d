set(QUARN_BENCH_LIBS quarn_engine GTest::gtest)
