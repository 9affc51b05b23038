// The main window's file and buffer menu items and the counters' reset:
// saving, the recent files, the buffer editor's round trip.
#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

#include "tr.h"
#include "buffer_editor_dialog.h"
#include "control_table.h"
#include "hex_dump.h"
#include "main_window.h"
#include "program_file_saver.h"
#include "text_util.h"

namespace morsk {

void MainWindow::SaveFileFromDialog()
{
    // A name without an extension gets the loaded file's kind, else BIN.
    std::string suffix = app_.file.extension;
    // The extension is lowercased before it is compared, so "PROG.HEX" suggests "hex".
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The kind is judged by building the name "x.<suffix>". An empty extension (no file loaded) or
    // an unknown one falls back to the default extension.
    if (ProgramFileKindOf("x." + suffix) == ProgramFileKind::Unknown)
        suffix = kProgramFileDefaultExtension;
    const std::optional<std::string> path = saveDialog_.Choose(this, suffix);
    if (!path)
        return;
    // The profile is passed along with the buffer, since a format may need a memory the chip lacks
    // (NoSuchMemory).
    const SaveResult result = SaveProgramFile(*path, app_.buffer, app_.profile);
    // On any failure, nothing is remembered and the buffer's file stays as it was. Only
    // UnknownFormat and NoSuchMemory add a reason to the path shown.
    if (result != SaveResult::Saved) {
        std::string why;
        if (result == SaveResult::UnknownFormat)
            why = ": not a .bin, .hex or .eep file";
        else if (result == SaveResult::NoSuchMemory)
            why = std::string(": ") + kNoSuchMemoryText;
        ShowMessage(std::string(kSaveFailedText) + ": " + *path + why, "", MessageIcon::None);
        return;
    }
    // The buffer now is that file.
    ShowSavedFile(app_, *path);
    // Reads `fileName` after ShowSavedFile, so the report names the file just saved.
    app_.Say({ReportCode::FileSaved, {app_.file.fileName}});
    Remember(*path);
}

void MainWindow::SaveTextFromDialog()
{
    const std::optional<std::string> path = textDialog_.Choose(this, "txt");
    if (!path)
        return;
    // Only the used part is dumped. For example, with 8192 bytes of used flash and 512 of EEPROM,
    // the first 8704 bytes of the buffer view are written.
    const uint32_t used = UsedFlash(app_.profile) + UsedEeprom(app_.profile);
    const std::string text = FormatHexDump(std::span<const uint8_t>(app_.buffer.view).first(used));
    if (!WriteFileAtomically(*path, text.data(), text.size()))
        ShowMessage(std::string(kSaveFailedText) + ": " + *path, "", MessageIcon::None);
}

void MainWindow::Remember(const std::string& path)
{
    // The file is stored as an absolute path, so the entry still names the same file if the
    // working directory changes.
    const std::string absolute = std::filesystem::absolute(path).string();
    RememberRecentFile(app_.settings, absolute);
    SaidIfNotSaved(app_, SaveRecentFiles(app_.paths, app_.settings));
    // The submenu is rebuilt from the settings list after every change.
    RebuildRecentMenu();
}

void MainWindow::LoadRecent(const std::string& path)
{
    // Loaded as 载入文件 does; one that can no longer be read (gone,
    // moved) has been said by the loader and leaves the list.
    if (!MayDiscardBufferEdits())
        return;
    // The qualified name calls the free loader; an unqualified call would resolve to the member
    // LoadFile.
    const LoadResult result = morsk::LoadFile(app_, path);
    // Any result other than Loaded or CannotOpen leaves the list unchanged.
    if (result == LoadResult::Loaded) {
        app_.Say({ReportCode::FileLoaded, {app_.file.fileName}});
        Remember(path);
    } else if (result == LoadResult::CannotOpen) {
        ForgetRecentFile(app_.settings, path);
        SaidIfNotSaved(app_, SaveRecentFiles(app_.paths, app_.settings));
        RebuildRecentMenu();
    }
}

void MainWindow::RebuildRecentMenu()
{
    // Clearing removes the old entries' actions together with their connections before the list is
    // rebuilt.
    recentMenu_->clear();
    int n = 0;
    for (const std::string& file : app_.settings.recentFiles) {
        ++n;
        // The ampersand makes the entry's number its keyboard mnemonic; for example, the third
        // file shows as "3 path" with 3 underlined.
        QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(n).arg(QString::fromStdString(file)));
        action->setObjectName(QStringLiteral("recent%1").arg(n));
        // The path is captured by value, so each action keeps its own copy after the list changes.
        connect(action, &QAction::triggered, this, [this, file] { LoadRecent(file); });
    }
    // Empty, the submenu says so.
    if (n == 0)
        recentMenu_->addAction(Tr("(无)"))->setEnabled(false);
}

void MainWindow::EditBuffer()
{
    // Anything other than Accepted leaves the buffer and both clear options untouched.
    if (bufferEditor_->Open(app_.buffer, app_.profile, app_.settings.clearOnChipChange, app_.settings.clearOnLoad) !=
        QDialog::Accepted)
        return;
    // RefreshJob follows because the edited data may no longer be the open job's data.
    TakeEditedView(app_, bufferEditor_->edited());
    RefreshJob();
    // The settings are written only when one of the two options actually changed.
    if (bufferEditor_->clearOnChipChange() != app_.settings.clearOnChipChange ||
        bufferEditor_->clearOnLoad() != app_.settings.clearOnLoad) {
        app_.settings.clearOnChipChange = bufferEditor_->clearOnChipChange();
        app_.settings.clearOnLoad = bufferEditor_->clearOnLoad();
        SaidIfNotSaved(app_, SaveBufferOptions(app_.paths, app_.settings));
    }
}

void MainWindow::ClearBufferFromMenu()
{
    if (!MayDiscardBufferEdits())
        return;
    ClearBuffer(app_);
    // As with edits, a cleared buffer may end the open job.
    RefreshJob();
}

bool MainWindow::MayDiscardBufferEdits()
{
    if (!app_.bufferModified)
        return true;
    // No is the default button, so pressing Enter keeps the edits.
    return QMessageBox::question(this, QString::fromUtf8(kWindowCaption), Tr(kDiscardEditsQuestion),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::ResetCountersAsked()
{
    if (QMessageBox::question(this, QString::fromUtf8(kWindowCaption), Tr(kResetCountersQuestion),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
        ResetCounters(app_);
}

void MainWindow::ShowResetState()
{
    // Stays disabled in operator mode, and also while both counters are zero.
    Control<QPushButton>(this, 1032)->setEnabled(!operator_ && (app_.successCount != 0 || app_.failureCount != 0));
}

}  // namespace morsk
