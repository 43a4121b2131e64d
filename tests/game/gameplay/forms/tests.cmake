quarn_test(game/gameplay/forms "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios)
