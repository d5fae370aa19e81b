/*
 * Opens a window-modal folder dialog at the home folder and returns at once; the chosen paths
 * reach the callback when the dialog finishes, and the dialog deletes itself after closing.
 */
#include "kit/ui/FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <memory>

namespace kit::ui {

void chooseFolders(QWidget* parent, const QString& title, FolderChoice done) {
    // The dialog sits over the parent's top-level window, so window modality blocks that whole
    // window; with no parent it has no owner.
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, title, QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setWindowModality(Qt::WindowModal);
    // finished() comes for accept and reject alike, so `done` runs exactly once.
    auto answer = std::make_shared<FolderChoice>(std::move(done));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        std::vector<std::filesystem::path> folders;
        if (result == QDialog::Accepted) {
            for (const QString& folder : dialog->selectedFiles())
                folders.emplace_back(folder.toStdString());
        }
        // Exchanging to null before the call leaves the stored callback empty while it runs, so
        // any later finished signal finds nothing to call.
        if (*answer) std::exchange(*answer, nullptr)(std::move(folders));
    });
    dialog->open();
}

}  // namespace kit::ui
