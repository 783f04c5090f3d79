// Makes a quotation page of about N MB (run by bench/qtxpage.sh): quotations
// of every line in turn, each with its context, made by mSrcMod_GetQtxHtml
// over the dictionaries of DIR (one after the other, again from the first
// when they are used up) until the body has the wanted size, cut after a
// paragraph; written with the quotation window's page head (Helvetica 14,
// red, bold italic) and end, as the window shows and saves it.
//
//   bench_make_page --dictionary-folder DIR --megabytes N --output FILE
//                   [--term T] [--context C]
//
// With --long-line the page is one paragraph of one line of N characters
// from the texts of the corpora, ending in the word "Zorobabel" (the only one
// in the page): "letters", the letters of the Old French texts without a
// space ("...Zorobabel" ends the one word); "words", their lines joined by a
// space; "japanese", the Japanese texts' lines joined together; "tabs", their
// words pre-formatted (white-space: pre) with TABs and spaces between them
// (one, two TABs, a space, a space and a TAB in turn), as no window writes a
// page but the view shows any.
//
//   bench_make_page --long-line letters|words|japanese|tabs --characters N
//                   --corpora DIR --output FILE
#include "core/search/search.h"
#include "core/util/resultpage.h"

#include "bench_util.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tarsivel;
namespace fs = std::filesystem;

namespace {

// The page with the quotation window's head around body.
bool writePage(const std::string& output, const std::string& body) {
    const resultpage::PageStyle style;
    const std::string head = mSrcMod_GetHtmlHead(style.font, style.size, style.colour,
                                                 resultpage::targetStyle(style.italic, style.bold), style.edel);
    std::ofstream out(output, std::ios::binary);
    out << resultpage::quotationPage(head, body);
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return false;
    }
    return true;
}

// One line of `characters` code points made of the corpus texts (see above).
int longLinePage(const std::string& kind, std::size_t characters, const fs::path& corpora, const std::string& output) {
    std::vector<fs::path> texts;
    const fs::path folder = corpora / (kind == "japanese" ? "japanese" : "old-french");
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".txt" && e.path().string().find("shift_jis") == std::string::npos)
            texts.push_back(e.path());
    std::sort(texts.begin(), texts.end());
    std::string line;
    std::size_t count = 0;
    auto add = [&](char c) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;  // a code point starts
        if (c == '<') line += "&lt;";
        else if (c == '>') line += "&gt;";
        else if (c == '&') line += "&amp;";
        else line += c;
    };
    for (std::size_t round = 0; count < characters && !texts.empty(); ++round) {
        std::ifstream in(texts[round % texts.size()], std::ios::binary);
        for (std::string l; count < characters && std::getline(in, l);) {
            if (kind == "letters") {
                for (char c : l)
                    if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && count < characters) add(c);
            } else if (kind == "tabs") {
                static const char* const between[] = {"\t", "\t\t", " ", " \t"};
                std::size_t word = 0;
                bool inWord = false;
                for (char c : l) {
                    const bool blank = c == ' ' || c == '\t' || c == '\r';
                    if (!blank && !inWord && !line.empty())
                        for (const char* b = between[word++ % 4]; *b; ++b) add(*b);
                    inWord = !blank;
                    if (!blank && count < characters) add(c);
                }
            } else {
                while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
                if (kind == "words" && !line.empty()) add(' ');
                for (std::size_t i = 0; i < l.size(); ++i) {
                    // whole code points only
                    if (count >= characters && (static_cast<unsigned char>(l[i]) & 0xC0) != 0x80) break;
                    add(l[i]);
                }
            }
        }
    }
    if (kind == "words") line += ' ';
    if (kind == "tabs") line += '\t';
    line += "Zorobabel";
    if (kind == "tabs") line = "<span class=\"Apple-tab-span\">" + line + "</span>";
    return writePage(output, "<p class=\"p1\">" + line + "</p>\n") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = bench::arg(argc, argv, "--long-line", "");
    if (!kind.empty()) {
        const std::string output = bench::arg(argc, argv, "--output", "");
        const fs::path corpora = bench::arg(argc, argv, "--corpora", "");
        if ((kind != "letters" && kind != "words" && kind != "japanese" && kind != "tabs") || output.empty() ||
            !fs::is_directory(corpora)) {
            std::fprintf(stderr, "usage: bench_make_page --long-line letters|words|japanese|tabs --characters N "
                                 "--corpora DIR --output FILE\n");
            return 2;
        }
        return longLinePage(kind, std::stoul(bench::arg(argc, argv, "--characters", "300000")), corpora, output);
    }
    const fs::path dics = bench::arg(argc, argv, "--dictionary-folder", "");
    const std::string output = bench::arg(argc, argv, "--output", "");
    if (dics.empty() || !fs::is_directory(dics) || output.empty()) {
        std::fprintf(stderr, "usage: bench_make_page --dictionary-folder DIR --megabytes N --output FILE "
                             "[--term T] [--context C]\n");
        return 2;
    }
    bench::QuietServices quiet;
    ScopedServices installed(quiet);
    const std::size_t wanted = std::size_t(std::stol(bench::arg(argc, argv, "--megabytes", "10"))) * 1024 * 1024;
    const std::string term = bench::arg(argc, argv, "--term", "li");
    const int context = std::stoi(bench::arg(argc, argv, "--context", "2"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dics))
        if (e.is_directory() && e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) return 2;

    SearchFolders folders{dics, dics / ".no-groups"};
    SearchState state;
    std::string body;
    for (std::size_t round = 0; body.size() < wanted; ++round) {
        const std::string& name = names[round % names.size()];
        for (int32_t first = 1; body.size() < wanted; first += 200) {
            std::vector<int32_t> lines;
            for (int32_t n = first; n < first + 200; ++n) lines.push_back(n);
            const std::string part = mSrcMod_GetQtxHtml(state, folders, name, term, lines, context, false);
            if (part.find("<br>") == std::string::npos) break;  // past the end of the text
            body += part;
        }
    }
    body.resize(body.rfind("</p>\n", wanted) + 5);
    return writePage(output, body) ? 0 : 1;
}
