#pragma once
// Inline part of textimport.h: the word scanner of the vocabulary index.
#include "core/util/utf8.h"

namespace tarsivel {

template <typename F>
void forEachWord(std::string_view element, int editionMode, std::string& scratch, F&& onWord) {
    if (editionMode != 0) {
        // Edition mode keeps "(", ")", "[" and "]" and cleans up doubled ones;
        // the general routine does it, the split is the same as below.
        std::string s = mDDMod_StripPunctuation(element, editionMode);
        std::size_t start = std::string::npos;
        for (std::size_t i = 0; i <= s.size(); ++i) {
            char c = i < s.size() ? s[i] : ' ';
            bool sep = c == ' ' || c == '\t' || c == '\n';
            if (!sep) {
                if (start == std::string::npos) start = i;
            } else if (start != std::string::npos) {
                onWord(std::string_view(s).substr(start, i - start));
                start = std::string::npos;
            }
        }
        return;
    }
    // Plain mode in one pass: punctuation, blanks, TAB and LF separate words;
    // a removed bracket joins what stands on either side of it.
    const std::size_t n = element.size();
    std::size_t start = std::string_view::npos;
    bool joined = false;  // the current word had a bracket removed: it lives in scratch
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(element[i]);
        int kind;
        std::size_t len;
        if (b < 0x80) {
            kind = kAsciiKind[b];
            len = 1;
        } else {
            std::size_t j = i;
            char32_t c = utf8::decode(element, j);
            kind = plainCharKind(c);
            len = j - i;
        }
        if (kind == 0) {
            if (start == std::string_view::npos) start = i;
            else if (joined) scratch.append(element.data() + i, len);
        } else if (kind == 1) {
            if (start != std::string_view::npos) {
                onWord(joined ? std::string_view(scratch) : element.substr(start, i - start));
                start = std::string_view::npos;
                joined = false;
            }
        } else if (start != std::string_view::npos && !joined) {
            joined = true;
            scratch.assign(element.data() + start, i - start);
        }
        i += len;
    }
    if (start != std::string_view::npos)
        onWord(joined ? std::string_view(scratch) : element.substr(start, n - start));
}

} // namespace tarsivel
