quarn_test(game/frontend/goals "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios)
