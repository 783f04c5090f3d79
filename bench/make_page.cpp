// Makes a quotation page of about N MB (run by bench/qtxpage.sh): quotations
// of every line in turn, each with its context, made by mSrcMod_GetQtxHtml
// over the dictionaries of DIR (one after the other, again from the first
// when they are used up) until the body has the wanted size, cut after a
// paragraph; written with the quotation window's page head (Helvetica 14,
// red, bold italic) and end, as the window shows and saves it.
//
//   bench_make_page --dictionary-folder DIR --megabytes N --output FILE
//                   [--term T] [--context C]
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

int main(int argc, char** argv) {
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
    const resultpage::PageStyle style;
    const std::string head = mSrcMod_GetHtmlHead(style.font, style.size, style.colour,
                                                 resultpage::targetStyle(style.italic, style.bold), style.edel);
    std::ofstream out(output, std::ios::binary);
    out << resultpage::quotationPage(head, body);
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
