#include "readers/resultviewer.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QHash>
#include <QUrl>
#include <QVBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QWebEngineFindTextResult>
#include <QWebEngineScript>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>


namespace tarsivel::ui {

namespace {

constexpr char kScheme[] = "tarsivel-page";

// The pages being shown, by the path of their URL. A viewer puts its page
// here when it shows it and takes it out when it shows another or goes away.
QHash<QString, QByteArray>& servedPages() {
    static QHash<QString, QByteArray> pages;
    return pages;
}

// Serves the shown pages from memory; any other path is not found.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const auto it = servedPages().constFind(job->requestUrl().path());
        if (job->requestMethod() != "GET" || it == servedPages().constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The engine reads the buffer on its own thread until the job ends;
        // the byte array is shared, not copied.
        auto* buffer = new QBuffer;
        buffer->setData(*it);
        buffer->open(QIODevice::ReadOnly);
        connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
        job->reply(QByteArrayLiteral("text/html"), buffer);
    }
};

// Only the result pages themselves load: every other request (a file, data
// or network URL, another scheme) is refused.
class PagesOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.requestUrl().scheme() != QLatin1String(kScheme)) info.block(true);
    }
};

// The viewers' own profile: in memory only, with the page scheme and the
// interceptor; the application's default profile is left alone.
QWebEngineProfile* pagesProfile() {
    static QWebEngineProfile* profile = nullptr;
    if (!profile) {
        registerPageScheme();
        profile = new QWebEngineProfile(qApp);  // off the record
        profile->setHttpCacheType(QWebEngineProfile::NoCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setSpellCheckEnabled(false);
        profile->installUrlSchemeHandler(kScheme, new PageSchemeHandler(profile));
        profile->setUrlRequestInterceptor(new PagesOnly(profile));
        QWebEngineSettings* s = profile->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        // A font the machine lacks ("Helvetica" on most systems) falls back
        // to the system's sans-serif font rather than the engine's serif one.
        s->setFontFamily(QWebEngineSettings::StandardFont,
                         QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }
    return profile;
}

// Goes only where the viewer sends it: links, forms, history and redirects
// are refused.
class ResultWebPage : public QWebEnginePage {
public:
    explicit ResultWebPage(QObject* parent) : QWebEnginePage(pagesProfile(), parent) {}
    QUrl allowed;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return isMainFrame && url == allowed;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Long pages hold tens of thousands of paragraphs, and the engine receives a
// page in small pieces; laid out again as each piece arrives, a page of
// 10 MB takes over a minute. So the bytes served to the engine carry, in
// front of "</head>", a style that keeps the body undrawn while the page
// arrives. When it has arrived, the viewer works from its own isolated
// script context (the page's scripts stay off) in two steps:
//  1. the style is changed to hide only what follows the first
//     kFirstBlocks children of the body, and that part is laid out; it is
//     painted while the viewer waits kPaintGapMs;
//  2. the style is removed and the whole page is laid out once (about
//     0.5 s per MB); then pageLoaded is emitted.
// So the top of a long page shows soon after it has arrived, not only when
// the whole is laid out. Finds wait until the page is whole, and the view
// takes no input meanwhile. The page as given is what the viewer reports.
constexpr std::string_view kHeadStyle = "<style id=\"tarsivel-hold\">body{display:none}</style>";
constexpr int kFirstBlocks = 100;
constexpr int kPaintGapMs = 40;
// Step 1; answers -1 when the body has no more than kFirstBlocks children
// (the page is then whole at once).
constexpr char kRevealTop[] =
    "(function(){var h=document.getElementById('tarsivel-hold');var b=document.body;"
    "if(h&&b&&b.childElementCount>%1){h.textContent='body>:nth-child(n+%2){display:none}';"
    "return b.offsetHeight;}"
    "if(h)h.remove();return b?(b.offsetHeight,-1):-1;})()";
constexpr char kReveal[] =
    "(function(){var h=document.getElementById('tarsivel-hold');if(h)h.remove();"
    "return document.body?document.body.offsetHeight:0;})()";

// Where the head style goes: before the first "</head>" (any letter case) in
// the first 64 KiB; npos when there is none (the page is then served as given).
std::size_t renderStyleOffset(std::string_view page) {
    const std::string_view start = page.substr(0, 64 * 1024);
    static constexpr std::string_view tag = "</head>";
    for (std::size_t i = 0; i + tag.size() <= start.size(); ++i) {
        std::size_t k = 0;
        while (k < tag.size() && std::tolower(static_cast<unsigned char>(start[i + k])) == tag[k]) ++k;
        if (k == tag.size()) return i;
    }
    return std::string_view::npos;
}

class WebResultViewer : public ResultViewer {
public:
    explicit WebResultViewer(QWidget* parent) : ResultViewer(parent) {
        static int viewers = 0;
        id_ = ++viewers;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new QWebEngineView(this);
        page_ = new ResultWebPage(view_);
        view_->setPage(page_);
        layout->addWidget(view_);
        setFocusProxy(view_);
        connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { loaded(ok); });
    }
    ~WebResultViewer() override {
        if (!key_.isEmpty()) servedPages().remove(key_);
    }

    void showPage(std::string_view page) override { showPage(page, true); }
    void showPage(std::string_view page, bool withStyle) {
        if (!key_.isEmpty()) servedPages().remove(key_);
        whole_ = false;
        releaseInput();
        // A new URL for every page, so nothing is served from an earlier one.
        // It ends in "temp.html", the base against which relative
        // references resolve (and are then refused).
        key_ = QStringLiteral("/%1/%2/temp.html").arg(id_).arg(++loads_);
        styleAt_ = withStyle ? renderStyleOffset(page) : std::string_view::npos;
        if (styleAt_ == std::string_view::npos) {
            served_ = QByteArray(page.data(), qsizetype(page.size()));
        } else {
            served_.resize(qsizetype(page.size() + kHeadStyle.size()));
            char* out = served_.data();
            std::memcpy(out, page.data(), styleAt_);
            out += styleAt_;
            std::memcpy(out, kHeadStyle.data(), kHeadStyle.size());
            out += kHeadStyle.size();
            std::memcpy(out, page.data() + styleAt_, page.size() - styleAt_);
        }
        servedPages().insert(key_, served_);
        QUrl url;
        url.setScheme(QLatin1String(kScheme));
        url.setPath(key_);
        page_->allowed = url;
        page_->load(url);
    }
    QByteArray shownPage() const override {
        if (styleAt_ == std::string_view::npos) return served_;
        QByteArray page = served_;
        return page.remove(qsizetype(styleAt_), qsizetype(kHeadStyle.size()));
    }
    void findText(const QString& text, std::function<void(bool)> done) override {
        if (text.isEmpty()) {
            page_->findText(QString());  // clears the previous match
            done(false);
            return;
        }
        if (!whole_) {  // asked again when the page is whole
            waiting_.push_back({text, std::move(done)});
            return;
        }
        page_->findText(text, {}, [done = std::move(done)](const QWebEngineFindTextResult& r) {
            done(r.numberOfMatches() > 0);
        });
    }
    QWebEngineView* webView() override { return view_; }

private:
    void loaded(bool ok) {
        if (page_->url() != page_->allowed) return;
        if (!ok || styleAt_ == std::string_view::npos) {
            shownWhole(ok);
            return;
        }
        holdInput();
        reveal(QString::fromLatin1(kRevealTop).arg(kFirstBlocks).arg(kFirstBlocks + 1), [this](double top) {
            if (top < 0) return shownWhole(true);
            const int load = loads_;
            QTimer::singleShot(kPaintGapMs, this, [this, load] {
                if (loads_ == load) reveal(QString::fromLatin1(kReveal), [this](double) { shownWhole(true); });
            });
        });
    }
    // Runs script in the isolated context; then next(its answer), unless
    // another page has been shown meanwhile. Without that context, the page
    // again as given.
    void reveal(const QString& script, std::function<void(double)> next) {
        const int load = loads_;
        QPointer<WebResultViewer> self(this);
        page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                             [self, load, next = std::move(next)](const QVariant& height) {
                                 if (!self || self->loads_ != load) return;
                                 if (height.isValid()) next(height.toDouble());
                                 else self->serveAsGiven();
                             });
    }
    // The page is laid out whole: pageLoaded, then the finds that waited
    // (a slot may show another page, when they wait again, or end the viewer).
    void shownWhole(bool ok) {
        whole_ = true;
        releaseInput();
        auto waiting = std::move(waiting_);
        waiting_.clear();
        QPointer<WebResultViewer> self(this);
        emit pageLoaded(ok);
        for (auto& [text, done] : waiting) {
            if (self) self->findText(text, std::move(done));
            else done(false);
        }
    }
    // While only the top is laid out, the view takes no input: a selection,
    // copy or find from the keyboard, mouse or Edit menu would see only that
    // part. The focus comes back afterwards unless it has moved meanwhile.
    void holdInput() {
        if (!view_->isEnabled()) return;
        const QWidget* focus = QApplication::focusWidget();
        const bool hadFocus = focus && (focus == view_ || view_->isAncestorOf(focus));
        view_->setEnabled(false);
        focusAfter_ = hadFocus ? QApplication::focusWidget() : nullptr;
        refocus_ = hadFocus;
    }
    void releaseInput() {
        if (view_->isEnabled()) return;
        view_->setEnabled(true);
        if (refocus_ && QApplication::focusWidget() == focusAfter_) view_->setFocus();
        refocus_ = false;
    }
    // Without a script context to reveal the page: the page again, as given.
    void serveAsGiven() {
        releaseInput();
        const QByteArray page = shownPage();
        showPage(std::string_view(page.constData(), std::size_t(page.size())), false);
    }

    QWebEngineView* view_ = nullptr;
    ResultWebPage* page_ = nullptr;
    QByteArray served_;  // the page with the head style
    std::size_t styleAt_ = std::string_view::npos;
    QString key_;
    int id_ = 0;
    int loads_ = 0;
    // The last page shown is laid out whole (a viewer that has shown
    // nothing has nothing to wait for).
    bool whole_ = true;
    bool refocus_ = false;
    QPointer<QWidget> focusAfter_;  // where the focus went when input was held
    std::vector<std::pair<QString, std::function<void(bool)>>> waiting_;  // finds asked before
};

ViewerFactory& factory() {
    static ViewerFactory f;
    return f;
}

} // namespace

QByteArray pageScheme() { return QByteArrayLiteral("tarsivel-page"); }

void registerPageScheme() {
    static bool done = false;
    if (done) return;
    done = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

ResultViewer* makeViewer(QWidget* parent) {
    if (factory()) return factory()(parent);
    return new WebResultViewer(parent);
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
