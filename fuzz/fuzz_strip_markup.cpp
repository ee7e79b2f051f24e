// The text cleanup operations on any text: no crash; a text without markup
// comes back unchanged, any other comes back trimmed.
#include "feeds/text_cleanup.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = input_as_text(data, size);
    const bool markup = has_markup(text) > 0;
    const QString stripped = strip_markup(text);
    if (markup ? stripped != stripped.trimmed() : stripped != text)
        std::abort();
    neutralise_quotes(text);
    cut_text(text, 50);
    wrap_cdata(text);
    return 0;
}
