/*
 * Expands the shared macro into Object's six transfer entry points.
 */
#include "serialize/ObjectTransfers.h"

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Object)
