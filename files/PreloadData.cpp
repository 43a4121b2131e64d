/*
 * Provides PreloadData's transfer functions; the header holds the template they use.
 */
#include "files/PreloadData.h"

QUARN_IMPLEMENT_OBJECT_TRANSFERS(PreloadData)
