// The sys.ini reader and writer on any file: no crash, a key written reads
// back as written, and the other keys keep their values.
#include "fuzz_input.h"
#include "integration/settings_file.h"

#include <cstdlib>

using newsvane::read_setting_in;
using newsvane::write_setting_in;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = input_as_file(data, size, "sys.ini");
    const QString proxy_before = read_setting_in(file, "proxy", "port", "none");
    const QString db_before = read_setting_in(file, "db", "dbtype", "none");
    if (!write_setting_in(file, "ustawienia", "dsptime", "7"))
        std::abort();
    if (read_setting_in(file, "ustawienia", "dsptime") != "7")
        std::abort();
    if (read_setting_in(file, "proxy", "port", "none") != proxy_before ||
        read_setting_in(file, "db", "dbtype", "none") != db_before)
        std::abort();
    return 0;
}
