// Lets the user pick a folder with the desktop's folder dialog, window-modal and without blocking
// the caller. Main thread only.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace kit::ui {

// Gets the chosen folders; empty when the user cancelled.
using FolderChoice = std::function<void(std::vector<std::filesystem::path>)>;
// How a screen asks for folders; tests put their own answer in its place.
using FolderChooser = std::function<void(QWidget* parent, const QString& title, FolderChoice)>;

// The desktop dialog, opened over `parent`'s window; `done` runs once, after it has closed.
void chooseFolders(QWidget* parent, const QString& title, FolderChoice done);

}  // namespace kit::ui
