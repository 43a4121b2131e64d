set(QUARN_BENCH_LIBS quarn_raknet)
