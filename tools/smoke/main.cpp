#include "core/log/LogOutput.h"

int main()
{
    PrintConsole("Quarn smoke program\n");
    return 0;
}
