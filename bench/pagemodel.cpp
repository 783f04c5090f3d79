// The page model on one result page: the top, the whole parse (one thread
// or all), a find of the page's last word and one through the whole text,
// the clipboard HTML of the whole page, and the peak memory of the process
// (the page's bytes included).
//
//   bench_pagemodel [--threads N] [--repeat-to MB] [--repeat-inner] [--find WORD] [--no-html] PAGE.html
//
// --repeat-to MB makes a page of at least MB megabytes from PAGE.html by
// repeating its body (with --repeat-inner: what is inside its first
// paragraph, as the text window's one-paragraph pages hold their lines).
// --threads 0 (the default) is one thread per core; --no-html leaves out
// the clipboard HTML.
#include "bench_util.h"

#include "core/page/page.h"

#include <chrono>
#include <fstream>
#include <iostream>

using namespace tarsivel;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The page grown to at least mb megabytes by repeating its body (or the
// inside of its first paragraph).
std::string grow(const std::string& page, double mb, bool inner) {
    std::size_t a = page.find("<body>");
    a = a == std::string::npos ? 0 : a + 6;
    std::size_t b = page.rfind("</body>");
    if (b == std::string::npos || b < a) b = page.size();
    if (inner) {
        const std::size_t p = page.find('>', page.find("<p", a));
        const std::size_t q = page.rfind("</P>", b);
        if (p != std::string::npos && q != std::string::npos && p < q) {
            a = p + 1;
            b = q;
        }
    }
    const std::string body = page.substr(a, b - a);
    std::string out = page.substr(0, a);
    const auto want = std::size_t(mb * 1024 * 1024);
    out.reserve(want + page.size());
    while (out.size() + page.size() - b < want && !body.empty()) out += body;
    out += page.substr(b);
    return out;
}

// The last word of the page's last line that has one.
QString lastWord(const pagemodel::Page& p) {
    for (std::size_t k = p.lines.size(); k-- > 0;) {
        const QString line = p.text.mid(p.lines[k].start, p.lines[k].length);
        QString word;
        for (qsizetype i = line.size(); i-- > 0;) {
            if (line[i].isLetterOrNumber()) word.prepend(line[i]);
            else if (!word.isEmpty()) break;
        }
        if (!word.isEmpty()) return word;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_pagemodel [--threads N] [--repeat-to MB] [--repeat-inner] [--find WORD] [--no-html] PAGE.html\n";
        return 2;
    }
    const int threads = std::atoi(bench::arg(argc, argv, "--threads", "0"));
    const double mb = std::atof(bench::arg(argc, argv, "--repeat-to", "0"));
    bool inner = false, html = true;
    for (int i = 1; i < argc; ++i) {
        inner = inner || std::string(argv[i]) == "--repeat-inner";
        html = html && std::string(argv[i]) != "--no-html";
    }
    std::ifstream in(argv[argc - 1], std::ios::binary | std::ios::ate);
    if (!in) {
        std::cerr << "cannot read " << argv[argc - 1] << "\n";
        return 2;
    }
    std::string page(std::size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(page.data(), std::streamsize(page.size()));
    if (mb > 0) page = grow(page, mb, inner);
    const double pageMb = double(page.size()) / (1024 * 1024);
    const double before = bench::peakMb();

    auto t = Clock::now();
    const pagemodel::Page top = pagemodel::parsePageTop(page);
    const double topTime = since(t);

    t = Clock::now();
    const pagemodel::Page model = pagemodel::parsePage(page, threads);
    const double parseTime = since(t);
    std::printf("page: %.1f MB, %zu lines, %zu runs, %lld characters, %zu styles\n", pageMb, model.lines.size(),
                model.runs.size(), (long long)model.text.size(), model.styles.size());
    std::printf("top: %.4f s, %zu lines\n", topTime, top.lines.size());
    std::printf("parse: %.3f s (%s)\n", parseTime,
                threads == 1 ? "one thread" : threads == 0 ? "one thread per core" : (std::to_string(threads) + " threads").c_str());

    const double parsedPeak = bench::peakMb();
    std::printf("peak: %.0f MB after the parse (%.1fx the page; %.0f MB with the page read)\n", parsedPeak,
                parsedPeak / pageMb, before);

    const char* word = bench::arg(argc, argv, "--find", nullptr);
    const QString needle = word ? QString::fromUtf8(word) : lastWord(model);
    t = Clock::now();
    const pagemodel::Match m = pagemodel::find(model, needle, 0);
    std::printf("find: %.3f s %s (\"%s\" at %lld)\n", since(t), m.found() ? "found" : "not found",
                needle.toUtf8().constData(), (long long)m.start);
    t = Clock::now();
    const pagemodel::Match none = pagemodel::find(model, u"\u00e9\u00e9\u00e9\u00e9x", 0);
    std::printf("find through all: %.3f s %s\n", since(t), none.found() ? "found" : "not found");

    if (html) {
        t = Clock::now();
        const QByteArray copied = pagemodel::selectionHtml(model, 0, model.text.size());
        std::printf("copy html: %.3f s, %.1f MB\n", since(t), double(copied.size()) / (1024 * 1024));
        std::printf("peak: %.0f MB with the copy\n", bench::peakMb());
    }
    return 0;
}
