/*
 * Resolves the application and resource folders from the executable's location. The process's
 * folder references and a resource-folder override are held in function-local statics, so each is
 * created on first use. resourceFolder checks the override first; otherwise it searches beside the
 * executable and then in its parent.
 */
#include "gui/folders.h"

#include <QCoreApplication>
#include <QString>

namespace tarsivel::ui {

namespace fs = std::filesystem;

namespace {
fs::path& resourceOverride() {
    static fs::path p;
    return p;
}
} // namespace

FolderRefs& folderRefs() {
    static FolderRefs refs;
    return refs;
}

fs::path applicationFolder() {
    const QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) return {};
    return fs::path(dir.toStdString());
}

fs::path resourceFolder() {
    if (!resourceOverride().empty()) {
        std::error_code ec;
        // A set override that is not an existing directory gives an empty path; it does not fall
        // back to the search.
        return fs::is_directory(resourceOverride(), ec) ? resourceOverride() : fs::path();
    }
    return resourceFolderOf(applicationFolder());
}

fs::path resourceFolderOf(const fs::path& app) {
    if (app.empty()) return {};
    // The error_code overloads make a filesystem error count as "not a directory" instead of
    // throwing.
    std::error_code ec;
    const fs::path beside = app / "Resources";
    if (fs::is_directory(beside, ec)) return beside;
    const fs::path inParent = app.parent_path() / "Resources";
    if (fs::is_directory(inParent, ec)) return inParent;
    return {};
}

void setResourceFolder(const fs::path& folder) { resourceOverride() = folder; }

} // namespace tarsivel::ui
