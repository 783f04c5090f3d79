#pragma once
// The result pages of the quotation and text windows as plain strings: the
// target style built from the bold and italic settings, and a page made of
// the page head, the body and the closing tags (CR line ends, as the head's).
#include <string>
#include <string_view>

namespace tarsivel::resultpage {

// The style settings of a result window, as the page head takes them.
struct PageStyle {
    std::string font = "Helvetica";
    std::string size = "14";
    std::string colour = "red";
    bool bold = true;
    bool italic = true;
    bool edel = false;
};

// "font-style: Italic; " when italic, then "font-weight: bold; " when bold;
// empty when both are off.
std::string targetStyle(bool italic, bool bold);

// What follows the body of every page.
inline constexpr std::string_view kPageEnd = "</body>\r</html>\r";

// The quotation window's page: head + body + kPageEnd.
std::string quotationPage(std::string_view head, std::string_view body);
// The text window's page: the body inside one paragraph of class "p1":
// head + "<p class=\"p1\">" + body + "</P>" + kPageEnd.
std::string textWindowPage(std::string_view head, std::string_view body);

} // namespace tarsivel::resultpage
