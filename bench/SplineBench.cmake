set(QUARN_BENCH_LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine)
