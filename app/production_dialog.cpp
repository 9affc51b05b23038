/*
 * Edits the serial-number settings and the production log path, reading the counter's current Next
 * from the settings file each time the dialog opens. Open copies the given options, fills the
 * widgets and runs exec. The overridden accept parses and checks the fields, saves them with
 * SaveProductionOptions, and only then stores them in options_ and closes; a refused field or
 * failed save leaves the dialog open with a message.
 */
#include "tr.h"
#include "production_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "text_util.h"

namespace morsk {
ProductionDialog::ProductionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("productionDialog"));
    setWindowTitle(Tr("序列号和生产记录"));
    enabled_ = new QCheckBox(Tr("给每个编程的器件写入序列号"), this);
    memory_ = new QComboBox(this);
    memory_->addItems({QStringLiteral("FLASH"), QStringLiteral("EEPROM")});
    address_ = new QLineEdit(this);
    address_->setPlaceholderText(Tr("必填, 如 0x1FFC"));
    size_ = new QSpinBox(this);
    // setValue in Open clamps a stored size outside one to eight into this range.
    size_->setRange(1, 8);
    format_ = new QComboBox(this);
    // The formats are listed by their SerialFormatName text, which accept turns back into a format
    // with ParseSerialFormat.
    for (SerialFormat f : {SerialFormat::BinLe, SerialFormat::BinBe, SerialFormat::AsciiDec, SerialFormat::AsciiHex})
        format_->addItem(QString::fromUtf8(SerialFormatName(f)));
    next_ = new QLineEdit(this);
    step_ = new QSpinBox(this);
    step_->setRange(1, 1000000);
    logFile_ = new QLineEdit(this);
    logFile_->setPlaceholderText(Tr("不记录"));
    auto* browse = new QPushButton(Tr("浏览..."), this);
    for (const auto& [widget, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {enabled_, "serialEnabled"}, {memory_, "serialMemory"}, {address_, "serialAddress"},
             {size_, "serialSize"}, {format_, "serialFormat"}, {next_, "serialNext"}, {step_, "serialStep"},
             {logFile_, "logFile"}})
        widget->setObjectName(QString::fromUtf8(name));

    auto* serial = new QGroupBox(Tr("序列号"), this);
    auto* form = new QFormLayout(serial);
    form->addRow(enabled_);
    form->addRow(Tr("存储区:"), memory_);
    form->addRow(Tr("地址:"), address_);
    form->addRow(Tr("字节数:"), size_);
    form->addRow(Tr("格式:"), format_);
    form->addRow(Tr("下一个序列号:"), next_);
    form->addRow(Tr("步长:"), step_);

    auto* log = new QGroupBox(Tr("生产记录 (CSV, 每次操作一行)"), this);
    auto* logRow = new QHBoxLayout(log);
    logRow->addWidget(logFile_, 1);
    logRow->addWidget(browse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serial);
    layout->addWidget(log);
    layout->addStretch();
    layout->addWidget(buttons);
    // OK reaches the overriding accept, which validates and saves before closing; Cancel closes
    // with nothing saved.
    connect(buttons, &QDialogButtonBox::accepted, this, &ProductionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No number without a place for it.
    connect(address_, &QLineEdit::textChanged, this, [this] { AddressChanged(); });
    // The chosen log need not be new, so overwriting is not confirmed; a cancelled chooser returns
    // an empty name and the field stays as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getSaveFileName(this, Tr("生产记录"), logFile_->text(),
                                                            QStringLiteral("CSV (*.csv)"), nullptr,
                                                            QFileDialog::DontUseNativeDialog |
                                                                QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            logFile_->setText(chosen);
    });
}

void ProductionDialog::AddressChanged()
{
    // Whitespace-only text counts as empty. While it is empty the check box is cleared and greyed
    // out; typing an address enables it again but leaves it unchecked.
    const bool given = !address_->text().trimmed().isEmpty();
    if (!given)
        enabled_->setChecked(false);
    enabled_->setEnabled(given);
}

int ProductionDialog::Open(const std::string& settingsFile, const ProductionOptions& options)
{
    settingsFile_ = settingsFile;
    options_ = options;
    const SerialConfig& s = options.serial;
    shownNext_ = s.next;
    // The settings file may hold a newer Next than options carries; when it cannot be read, the
    // passed value is shown instead.
    if (std::string why; !SerialCounter(settingsFile).ReadNext(s, shownNext_, why))
        shownNext_ = s.next;
    address_->setText(s.address ? QString::fromStdString(Format("0x%X", *s.address)) : QString());
    // Checked only with both the stored flag and an address; AddressChanged then greys the box out
    // when the address is empty.
    enabled_->setChecked(s.enabled && s.address);
    AddressChanged();
    memory_->setCurrentIndex(s.memory == MemoryKind::Flash ? 0 : 1);
    size_->setValue(s.size);
    format_->setCurrentText(QString::fromUtf8(SerialFormatName(s.format)));
    next_->setText(QString::number(shownNext_));
    // The spin box stops at 1000000, so a larger stored step is shown as 1000000 and saved as that
    // if OK is pressed.
    step_->setValue(static_cast<int>(std::min<uint64_t>(s.step, 1000000)));
    logFile_->setText(QString::fromStdString(options.logFile));
    return exec();
}

void ProductionDialog::accept()
{
    ProductionOptions o = options_;
    SerialConfig& s = o.serial;
    uint64_t address = 0, next = 0;
    const QString addressText = address_->text().trimmed();
    if (!addressText.isEmpty() &&
        (!ParseSerialNumber(addressText.toStdString(), address) || address > UINT32_MAX)) {
        QMessageBox::warning(this, windowTitle(), Tr("地址不是一个数: %1").arg(address_->text()));
        address_->setFocus();
        return;
    }
    if (!ParseSerialNumber(next_->text().trimmed().toStdString(), next)) {
        QMessageBox::warning(this, windowTitle(), Tr("下一个序列号不是一个数: %1").arg(next_->text()));
        next_->setFocus();
        return;
    }
    s.enabled = enabled_->isChecked();
    s.memory = memory_->currentIndex() == 0 ? MemoryKind::Flash : MemoryKind::Eeprom;
    s.address = addressText.isEmpty() ? std::nullopt : std::optional<uint32_t>(static_cast<uint32_t>(address));
    s.size = size_->value();
    // An unrecognised format name falls back to BinLe.
    s.format = ParseSerialFormat(format_->currentText().toStdString()).value_or(SerialFormat::BinLe);
    s.step = static_cast<uint64_t>(step_->value());
    s.next = next;
    o.logFile = logFile_->text().trimmed().toStdString();
    // Next is written only when the user typed another one: what the
    // dialog showed may be stale by now.
    const std::optional<uint64_t> newNext = next != shownNext_ ? std::optional<uint64_t>(next) : std::nullopt;
    std::string error;
    if (!SaveProductionOptions(settingsFile_, o, newNext, error)) {
        QMessageBox::warning(this, windowTitle(), Tr(error));
        (newNext ? next_ : address_)->setFocus();
        return;
    }
    options_ = o;
    QDialog::accept();
}

}  // namespace morsk
