/*
 * Builds the name filter lists, and the open and save dialogs that return a chosen path. Each
 * dialog object creates its QFileDialog on the first Choose, with that call's parent, and keeps
 * it. As a result, the title, the filters and the last folder carry over to later calls. The
 * filters come from kProgramFileFilters or from fixed lists, and each letter of a pattern is
 * bracketed so that matching ignores case on case-sensitive file systems.
 */
#include "tr.h"
#include "open_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "program_file.h"

namespace morsk {
namespace {

// "*.BIN" -> "*.[Bb][Ii][Nn]": file names on Linux are case-sensitive,
// the loader is not.
QString AnyCase(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        // Only letters are bracketed; dots and asterisks pass through, so "*.HEX" becomes
        // "*.[Hh][Ee][Xx]".
        if (c.isLetter())
            out += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

}  // namespace

QStringList ProgramFileNameFilters()
{
    QStringList filters;
    for (const FileFilter& f : kProgramFileFilters) {
        QStringList patterns;
        for (const QString& p : QString::fromUtf8(f.patterns).split(QLatin1Char(';')))
            patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : AnyCase(p));
        // Each entry reads "description (patterns)", the form from which QFileDialog takes the
        // patterns of a filter string.
        filters << Tr(f.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

QStringList BackupFileNameFilters()
{
    return {Tr("器件备份(*.HEX) (*.[Hh][Ee][Xx])"), Tr("所有文件(*.*) (*)")};
}

QStringList JobFileNameFilters()
{
    return {Tr("工程文件(*.MJOB) (*.[Mm][Jj][Oo][Bb])"), Tr("所有文件(*.*) (*)")};
}

OpenFileDialog::OpenFileDialog(Kind kind) : kind_(kind) {}
OpenFileDialog::~OpenFileDialog() = default;

std::optional<std::string> OpenFileDialog::Choose(QWidget* parent)
{
    if (!dialog_) {
        dialog_ = std::make_unique<QFileDialog>(parent);
        const bool backup = kind_ == Kind::Backup;
        const bool job = kind_ == Kind::Job;
        dialog_->setObjectName(backup ? QStringLiteral("restoreDialog")
                               : job  ? QStringLiteral("openJobDialog")
                                      : QStringLiteral("openFileDialog"));
        dialog_->setWindowTitle(backup ? Tr("恢复器件") : job ? Tr("打开工程") : Tr("打开"));
        dialog_->setAcceptMode(QFileDialog::AcceptOpen);
        dialog_->setFileMode(QFileDialog::ExistingFile);
        dialog_->setDefaultSuffix(QString::fromUtf8(kProgramFileDefaultExtension));
        // Our own dialog on every desktop: the same filters everywhere,
        // and the patterns in any case stay behind the descriptions.
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        dialog_->setOption(QFileDialog::HideNameFilterDetails);
        dialog_->setOption(QFileDialog::ReadOnly);
        dialog_->setNameFilters(backup ? BackupFileNameFilters() : job ? JobFileNameFilters() : ProgramFileNameFilters());
    }
    // Cancelling, or accepting with no selection, yields nullopt and leaves the directory as it
    // was.
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog_->selectedFiles().first();
    // Next time it opens where this file was, however it was named.
    dialog_->setDirectory(QFileInfo(chosen).absolutePath());
    return chosen.toStdString();
}

SaveFileDialog::SaveFileDialog(Kind kind) : kind_(kind) {}
SaveFileDialog::~SaveFileDialog() = default;

std::optional<std::string> SaveFileDialog::Choose(QWidget* parent, const std::string& suffix)
{
    if (!dialog_) {
        dialog_ = std::make_unique<QFileDialog>(parent);
        // Both tables are indexed by Kind, so their order must follow ProgramFile, Text, Backup,
        // Job.
        static const char* const kNames[] = {"saveFileDialog", "saveTextDialog", "backupDialog", "saveJobDialog"};
        static const char* const kTitles[] = {"保存文件", "以文本保存", "备份器件", "保存工程"};
        dialog_->setObjectName(QString::fromUtf8(kNames[static_cast<int>(kind_)]));
        dialog_->setWindowTitle(Tr(kTitles[static_cast<int>(kind_)]));
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        dialog_->setOption(QFileDialog::HideNameFilterDetails);
        if (kind_ == Kind::Text) {
            dialog_->setNameFilters({Tr("文本文件(*.TXT) (*.[Tt][Xx][Tt])"), Tr("所有文件(*.*) (*)")});
        } else if (kind_ == Kind::Backup) {
            dialog_->setNameFilters(BackupFileNameFilters());
        } else if (kind_ == Kind::Job) {
            dialog_->setNameFilters(JobFileNameFilters());
        } else {
            // What can be written back: BIN, Intel HEX and EEPROM HEX.
            const QStringList all = ProgramFileNameFilters();
            // These are positions in ProgramFileNameFilters, so they depend on the order of
            // kProgramFileFilters.
            dialog_->setNameFilters({all[1], all[3], all[2]});
        }
    }
    // The suffix is set on every call rather than once, because each caller may pass a different
    // extension.
    dialog_->setDefaultSuffix(QString::fromStdString(suffix));
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog_->selectedFiles().first();
    // As with opening, the next save starts in this file's folder.
    dialog_->setDirectory(QFileInfo(chosen).absolutePath());
    return chosen.toStdString();
}

}  // namespace morsk
