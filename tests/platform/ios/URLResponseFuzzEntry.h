#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the bytes a web server answers with (status line, header
// fields, body, as they come off the socket), read by the device layer's URL
// connection. A loopback server of this process answers every request with
// them; it also stands as the connection's proxy, so that a redirect or a
// tunnel the answer asks for comes back to it and nothing leaves the
// machine. The events reach the delegate in order: the response at most
// once and before any data, a failure at most once, the finish last; every
// received field has a name and a trimmed value. Starts a device host when
// none runs (kept for the process). Answers 0; a broken promise aborts.
int URLResponseFuzzOne(const uint8_t* data, size_t size);
