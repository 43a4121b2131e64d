// The web fuzz entry over fixed inputs (also the fuzzer's seeds).
#include "WebFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Runs the web fuzz entry over well-formed, damaged and odd texts. It compares no results, so a
// failure shows as a trap or crash inside the entry. The first byte of each input picks the
// reader: 0 for header text, 1 for a URL, 2 for the scripts' header parser.
TEST(WebFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs,
                            "Status: HTTP/1.1 200 OK\nContent-Type: text/plain; charset='ISO-8859-1'; x=y\n"
                            "Content-Length: 4\n",
                            24, 5, 0, 0x20, std::string(1, '\0'));
    inputs.push_back(std::string(1, '\0') + "content-type: text/html;CHARSET = \" utf-8 \"\n");
    inputs.push_back(std::string(1, '\0') + "Content-Type: charset\nContent-Type: a; charset=\n");
    AppendWithDamagedCopies(inputs, "http://u:p@host:8080/a/b?x=1#f", 0, 3, 0, 0x40, std::string(1, '\1'));
    inputs.push_back(std::string(1, '\1') + "http://[bad");
    inputs.push_back(std::string(1, '\1') + "file:///tmp/a%20b");
    AppendWithDamagedCopies(inputs, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nset-cookie: a=b\r\n\r\n", 0, 4,
                            0, 0x20, std::string(1, '\2'));
    // The length is given because the literal holds a zero character, at which a plain conversion
    // would stop.
    inputs.push_back(std::string(1, '\2') + std::string("K\0ey: \xff\xfe\nX:\n:\n", 14));
    WriteFuzzSeeds("web", inputs);
    for (const std::string& input : inputs)
        WebFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
