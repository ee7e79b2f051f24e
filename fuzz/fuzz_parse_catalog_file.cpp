// The catalog reader on any bytes: no crash, no leak.
#include "fuzz_input.h"
#include "wizard/catalog_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    newsvane::parse_catalog_file(input_as_file(data, size, "KanalyNewsvane.xml"));
    return 0;
}
