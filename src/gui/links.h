#pragma once
// What a window reaches outside itself (another window, a dialog over it)
// comes in as a struct of links that the program's wiring hands to its
// class once (setLinks) and the class reads with links(): a window never
// looks another up by itself. A link left empty does nothing.
#include <utility>

namespace tarsivel::ui {

template <typename Links>
class Linked {
public:
    static void setLinks(Links links) { slot() = std::move(links); }
    static const Links& links() { return slot(); }

private:
    static Links& slot() {
        static Links links;
        return links;
    }
};

} // namespace tarsivel::ui
