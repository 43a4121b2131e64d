/*
 * Reports a refused dynamic_array size outside the template, so every element type shares one
 * function.
 */
#include "core/memory/DynamicArray.h"
#include "core/log/LogOutput.h"

void ReportDynamicArrayTooLarge(size_t count, size_t elementSize)
{
    ReportError(LogModeError, __LINE__, "dynamic_array: %zu elements of %zu bytes cannot be allocated", count, elementSize);
}
