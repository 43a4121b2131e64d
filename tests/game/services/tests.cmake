quarn_test(game/services "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios)
