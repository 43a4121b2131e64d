#pragma once
// The loopback HTTP server of the tests lives in the plugin layer, where the
// service stand-ins share it.
#include "platform/plugins/LoopbackHttpServer.h"
