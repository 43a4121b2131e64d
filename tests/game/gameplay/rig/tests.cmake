quarn_test(game/gameplay/rig "$<LINK_LIBRARY:WHOLE_ARCHIVE,quarn_game>" quarn_engine quarn_ios)
