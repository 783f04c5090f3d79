#include "pageview/resultviewer.h"

#include "core/page/page.h"
#include "core/util/taskpool.h"
#include "pageview/blockmap.h"
#include "pageview/pageview.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tarsivel::ui {

namespace {

ViewerFactory& factory() {
    static ViewerFactory f;
    return f;
}

// The threads that parse whole pages: a page's own parse runs on several
// threads of its own, so two of these are plenty. The pool belongs to the
// application object: when the program ends during a parse, the parse is
// waited for while everything it uses is still there (a static pool would go
// only among the static objects, after some the parse still needs).
struct Parsers : QObject {
    using QObject::QObject;
    TaskPool threads{2};
};

TaskPool& parsers() {
    static QPointer<Parsers> owner;
    if (!owner) owner = new Parsers(QCoreApplication::instance());
    return owner->threads;
}

// A copy of a page's bytes. A large page is copied in slices on several
// threads, into memory asked for in large pages where the system has them:
// fresh memory costs a page fault per 4 KiB, and one thread copying 100 MB
// on a loaded machine takes several tenths of a second of the GUI thread.
QByteArray copyOfPage(std::string_view page) {
    constexpr std::size_t kSlice = 1u << 20;
    if (page.size() < 2 * kSlice) return QByteArray(page.data(), qsizetype(page.size()));
    QByteArray copy(qsizetype(page.size()), Qt::Uninitialized);
    char* out = copy.data();
#ifdef __linux__
    constexpr std::uintptr_t kHuge = 2u << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(out) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(out) + page.size()) & ~(kHuge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // a hint only
#endif
    const std::size_t slices = std::min<std::size_t>(
        page.size() / kSlice, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < slices; ++i)
        threads.emplace_back([&, i] {
            const std::size_t a = page.size() * i / slices, b = page.size() * (i + 1) / slices;
            std::memcpy(out + a, page.data() + a, b - a);
        });
    std::memcpy(out, page.data(), page.size() / slices);
    for (std::thread& t : threads) t.join();
    return copy;
}

} // namespace

// How a parse reaches its viewer: the viewer is gone (nullptr) or has shown
// another page (a newer generation) when the parse ends, and its result is
// dropped. A result waits here until the viewer takes it (takeWhole, called
// through the event loop): the queued call carries nothing, so the page goes
// from the parse's thread to the viewer's through this lock alone. The lock
// also keeps the viewer from going while the call is posted to it; a call
// posted to a viewer deleted later is dropped with its events, and the
// result with the viewer.
struct PageViewer::Delivery {
    std::mutex lock;
    PageViewer* viewer = nullptr;
    std::uint64_t generation = 0;
    std::shared_ptr<const pagemodel::Page> whole;  // of generation, not yet taken
    std::shared_ptr<LongLineIndex> index;

    bool current(std::uint64_t g) {
        std::lock_guard<std::mutex> hold(lock);
        return viewer && generation == g;
    }
};

PageViewer::PageViewer(QWidget* parent) : ResultViewer(parent), delivery_(std::make_shared<Delivery>()) {
    delivery_->viewer = this;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new PageView(this);
    layout->addWidget(view_);
    setFocusProxy(view_);
}

PageViewer::~PageViewer() {
    std::shared_ptr<const pagemodel::Page> whole;
    std::shared_ptr<LongLineIndex> index;
    std::lock_guard<std::mutex> hold(delivery_->lock);
    delivery_->viewer = nullptr;
    whole = std::move(delivery_->whole);  // freed once the lock is let go
    index = std::move(delivery_->index);
}

void PageViewer::showPage(std::string_view page) {
    auto bytes = std::make_shared<const QByteArray>(copyOfPage(page));
    bytes_ = bytes;
    const std::uint64_t generation = ++generation_;
    std::shared_ptr<const pagemodel::Page> older;  // an older page's result not yet taken
    {
        std::lock_guard<std::mutex> hold(delivery_->lock);
        delivery_->generation = generation;
        older = std::move(delivery_->whole);
        delivery_->index.reset();
    }
    older.reset();
    const std::string_view html(bytes->constData(), std::size_t(bytes->size()));
    auto top = std::make_shared<const pagemodel::Page>(pagemodel::parsePageTop(html));
    const bool complete = top->complete;
    view_->setPage(std::move(top));
    whole_ = complete;
    if (complete) {
        QPointer<PageViewer> self(this);
        emit pageLoaded(true);
        if (self) wholeArrived(nullptr);
        return;
    }
    parsers().start([delivery = delivery_, bytes, generation] {
        if (!delivery->current(generation)) return;  // a newer page came first
        auto whole = std::make_shared<const pagemodel::Page>(
            pagemodel::parsePage(std::string_view(bytes->constData(), std::size_t(bytes->size()))));
        auto index = std::make_shared<LongLineIndex>();
        index->extend(*whole);
        std::lock_guard<std::mutex> hold(delivery->lock);
        if (!delivery->viewer || delivery->generation != generation) return;
        delivery->whole = std::move(whole);
        delivery->index = std::move(index);
        QMetaObject::invokeMethod(delivery->viewer, "takeWhole", Qt::QueuedConnection);
    });
}

// Woken by a parse that has left its result in the delivery: takes it (none
// when a newer page came since, or an earlier call took it).
void PageViewer::takeWhole() {
    std::shared_ptr<const pagemodel::Page> whole;
    std::shared_ptr<LongLineIndex> index;
    {
        std::lock_guard<std::mutex> hold(delivery_->lock);
        whole = std::move(delivery_->whole);
        index = std::move(delivery_->index);
    }
    if (whole) wholeArrived(std::move(whole), index.get());
}

// The whole page is there (whole is nullptr when the top was the whole;
// index, its long lines, looked through on the parse's thread): it takes
// the top's place, pageLoaded follows, then the finds that waited
// (a slot may show another page, when they wait again, or end the viewer).
void PageViewer::wholeArrived(std::shared_ptr<const pagemodel::Page> whole, LongLineIndex* index) {
    QPointer<PageViewer> self(this);
    if (whole) {
        whole_ = true;
        view_->extendPage(std::move(whole), index);
        emit pageLoaded(true);
        if (!self) return;
    }
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [text, done] : waiting) {
        if (self) self->findText(text, std::move(done));
        else done(false);
    }
}

QByteArray PageViewer::shownPage() const { return bytes_ ? *bytes_ : QByteArray(); }

void PageViewer::findText(const QString& text, std::function<void(bool)> done) {
    if (text.isEmpty()) {
        done(false);
        return;
    }
    if (!whole_) {  // asked again when the whole page is there
        waiting_.emplace_back(text, std::move(done));
        return;
    }
    done(view_->find(text));
}

ResultViewer* makeViewer(QWidget* parent) {
    if (factory()) return factory()(parent);
    return new PageViewer(parent);
}

void setViewerFactory(ViewerFactory f) { factory() = std::move(f); }

void StandInViewer::showPage(std::string_view page) {
    page_ = QByteArray(page.data(), qsizetype(page.size()));
    ++showCount;
    emit pageLoaded(true);
}

void StandInViewer::findText(const QString& text, std::function<void(bool)> done) {
    finds << text;
    done(!text.isEmpty() && QString::fromUtf8(page_).contains(text, Qt::CaseInsensitive));
}

} // namespace tarsivel::ui
