/* The game library's code in an output section of its own, placed before the
   programs' other code, and its bounds for the runtime's null checks. Added to
   the linker's default layout, not replacing it. */
SECTIONS
{
  quarn_game_text : {
    PROVIDE_HIDDEN(__quarn_game_text_start = .);
    *libquarn_game.a:*(.text .text.*)
    PROVIDE_HIDDEN(__quarn_game_text_end = .);
  }
}
INSERT BEFORE .text;
