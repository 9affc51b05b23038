// The window's items for the chip in the socket: identify it, back it up
// whole, restore a backup.
#include "tr.h"
#include "main_window.h"

#include <QInputDialog>
#include <QMessageBox>

#include "fuse_dialog.h"
#include "identify.h"
#include "text_util.h"

namespace morsk {

// With exactly one match, the user confirms with Yes or No, and Yes is the default. With several
// matches, the user picks from a list. With no match, the window asks nothing.
void MainWindow::IdentifyChipInWindow()
{
    // `found` is filled inside the operation, so the questions below are asked only after
    // RunOperation has returned. If the operation never ran, the default result makes the function
    // return at the next check.
    IdentifyResult found;
    RunOperation([&] {
        found = IdentifyChipInSocket(app_);
        ReportIdentified(app_, found);
        // Only a signature that matches at least one known chip counts as a successful operation;
        // an unknown chip is reported as a failure.
        return !found.matches.empty();
    });
    if (found.matches.empty())
        return;
    const QString caption = Tr(kIdentifyCaption);
    const ChipMatch* chosen = nullptr;
    if (found.matches.size() == 1) {
        const ChipMatch& m = found.matches[0];
        // A match that is already the selected chip, with its profile loaded, ends here without a
        // question. If no profile is loaded, the same match is still offered.
        if (app_.profileLoaded && m.manufIndex == app_.settings.manufIndex && m.deviceIndex == app_.settings.deviceIndex)
            return;  // the selected chip already
        const QString question = Tr("插座中的器件是 %1/%2。\n选择这个器件吗?")
                                     .arg(QString::fromStdString(m.manufacturer), QString::fromStdString(m.device));
        if (QMessageBox::question(this, caption, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
            QMessageBox::Yes)
            chosen = &m;
    } else {
        // Chips that share a signature: the user knows which one it is.
        QStringList names;
        // Preselects the current chip in the list, or the first entry when the current chip is not
        // among the matches. It is read before the name is appended, so `names.size()` is that
        // name's index.
        int current = 0;
        for (const ChipMatch& m : found.matches) {
            if (m.manufIndex == app_.settings.manufIndex && m.deviceIndex == app_.settings.deviceIndex)
                current = static_cast<int>(names.size());
            names << QString::fromStdString(m.manufacturer + "/" + m.device);
        }
        // The first three signature bytes are shown in the question, formatted as two-digit hex.
        const uint8_t* id = found.signature;
        const QString label = Tr(
            Format("器件ID %02X %02X %02X 属于列表中的几种器件。\n插座中的器件是哪一种?", id[0], id[1], id[2]));
        bool ok = false;
        // The list is not editable, and `ok` is false when the user cancels.
        const QString picked = QInputDialog::getItem(this, caption, label, names, current, false, &ok);
        // `names` was built in the same order as `matches`, so the position of the picked name is
        // the position of its match.
        if (ok && names.contains(picked))
            chosen = &found.matches[static_cast<size_t>(names.indexOf(picked))];
    }
    if (!chosen)
        return;
    // Exactly as the device dialog's OK.
    ChangeChip(app_, chosen->manufIndex, chosen->deviceIndex);
    // The session is told only after ChangeChip has updated the application state.
    station_.session().SelectedChipChanged();
}

void MainWindow::OpenFuseDialog()
{
    // The fuse dialog needs a loaded profile; without one, the window only reports Unsupported.
    if (!app_.profileLoaded) {
        app_.Say(ReportCode::Unsupported);
        return;
    }
    fuseDialog_->Open();
}

void MainWindow::BackupChip()
{
    // "hex" is the suggested extension, and a cancelled dialog does nothing.
    const std::optional<std::string> path = backupDialog_.Choose(this, "hex");
    if (!path)
        return;
    RunOperation([&] { return station_.backups().BackupDevice(*path); });
}

void MainWindow::RestoreChip()
{
    const std::optional<std::string> path = restoreDialog_.Choose(this);
    if (!path)
        return;
    ChipBackupOperations& backups = station_.backups();
    // Starts as Failed, so an operation that did not run leads to no consent question.
    RestoreResult result = RestoreResult::Failed;
    RunOperation([&] {
        // The first attempt is made without consent, so a backup that needs consent returns
        // NeedsConsent instead of being written.
        result = backups.RestoreDevice(*path, false);
        return result == RestoreResult::Done;
    });
    // Only NeedsConsent continues; both Done and Failed end here.
    if (result != RestoreResult::NeedsConsent)
        return;
    const QString question =
        Tr("恢复这个备份时: %1。\n器件以后可能不能再用这个编程器编程。\n仍然恢复吗?")
            .arg(Tr(backups.ConsentText()));
    // No is the default button, so pressing Enter keeps the chip as it is.
    if (QMessageBox::warning(this, Tr("恢复器件"), question, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return;
    // The second run passes true because the user has now agreed.
    RunOperation([&] { return backups.RestoreDevice(*path, true) == RestoreResult::Done; });
}

}  // namespace morsk
