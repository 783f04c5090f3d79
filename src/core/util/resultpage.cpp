/*
 * Builds the result pages as plain strings by joining the caller's head and body with the fixed
 * page end. Each page function reserves the full length first, so the appends that follow do not
 * reallocate. targetStyle gives the CSS declarations for the italic and bold settings.
 */
#include "core/util/resultpage.h"

namespace tarsivel::resultpage {

std::string targetStyle(bool italic, bool bold) {
    std::string s;
    if (italic) s = "font-style: Italic; ";
    if (bold) s += "font-weight: bold; ";
    return s;
}

std::string quotationPage(std::string_view head, std::string_view body) {
    std::string page;
    page.reserve(head.size() + body.size() + kPageEnd.size());
    page.append(head).append(body).append(kPageEnd);
    return page;
}

std::string textWindowPage(std::string_view head, std::string_view body) {
    static constexpr std::string_view open = "<p class=\"p1\">", close = "</P>";
    std::string page;
    page.reserve(head.size() + open.size() + body.size() + close.size() + kPageEnd.size());
    page.append(head).append(open).append(body).append(close).append(kPageEnd);
    return page;
}

} // namespace tarsivel::resultpage
