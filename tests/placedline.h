// A line's text as the reader's block holds it, for the tests and fuzz
// targets of the line checks: 8 readable bytes before it, its line end
// right after it, then the block's 64-byte margin, the bytes before and in
// the margin as given.
#pragma once

#include <string>
#include <string_view>

struct placedline {
    std::string store;
    std::string_view text;
    explicit placedline(std::string_view t, char before = 'x', char margin = '\0')
        : store(std::string(8, before) + std::string(t) + "\n" + std::string(64, margin)),
          text(store.data() + 8, t.size()) {}
};
