/*
 * Defines FinishCurrentMovie with an empty body, so calling it changes nothing.
 */
#include "shell/Classes/MoviePlayer.h"

void FinishCurrentMovie()
{
}
