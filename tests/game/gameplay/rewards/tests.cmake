quarn_test(game/gameplay/rewards "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios)
