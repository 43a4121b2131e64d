/*
 * Fills in an existing exception object in place; a text passed in is stored as given, null
 * included, and only the constructor taking an inner exception writes innerException.
 */
#include "scriptapi/app/QuarnException.h"

namespace QuarnEngine
{
void QuarnExceptionConstructors::Constructor()
{
    message = mrt::StringNew(kQuarnExceptionDefaultMessage);
    hresult = kQuarnExceptionResult;
}

void QuarnExceptionConstructors::ConstructorWithMessage(mrt::String* text)
{
    message = text;
    hresult = kQuarnExceptionResult;
}

void QuarnExceptionConstructors::ConstructorWithInner(mrt::String* text, mrt::Exception* inner)
{
    message = text;
    innerException = inner;
    hresult = kQuarnExceptionResult;
}
} // namespace QuarnEngine
