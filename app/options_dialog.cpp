/*
 * Builds the operation options dialog from the shared control table plus a hand-made clock combo,
 * with a wrapped note under each check box. The caller sets the clock with SetIspClock and the
 * check boxes through Open, which runs exec and returns its result; after Accepted it reads the
 * choices back through the getters. Nothing here resets the widgets on Cancel.
 */
#include "tr.h"
#include "options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"
#include "programmer_link.h"
#include "usbasp_protocol.h"

namespace morsk {
namespace {

constexpr int kSkipBlankId = 1101;
constexpr int kWholeFlashId = 1102;
constexpr int kIspClockLabelId = 1110;
constexpr int kIspClockId = 1111;

const ControlSpec kOptionsControls[] = {
    {kSkipBlankId, ControlKind::CheckBox, "只编程数据缓冲区中已用的部分", true, "", ""},
    {kWholeFlashId, ControlKind::CheckBox, "写入整个 FLASH (包括全为 0xFF 的页)", true, "", ""},
    {kIspClockLabelId, ControlKind::Label, "ISP 时钟 (USBasp 固件):", true, "", ""},
    {1, ControlKind::DefaultButton, "确定", true, "", ""},
    {2, ControlKind::Button, "取消", true, "", ""},
};

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Tr("操作选项"));
    // Creates the controls of kOptionsControls as children of the dialog; every lookup by id below
    // depends on this having run first.
    CreateControls(kOptionsControls, this);
    skipBlank_ = Control<QCheckBox>(this, kSkipBlankId);
    wholeFlash_ = Control<QCheckBox>(this, kWholeFlashId);
    const auto explain = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setIndent(20);
        return label;
    };
    // The two translated sentences are joined with a space except in Chinese, whose sentences run
    // on without one.
    QLabel* skipBlankNote = explain(Tr("EEPROM 映像全为 0xFF 时不写入。") +
                                    (CurrentLanguage() == Language::Chinese ? QString() : QStringLiteral(" ")) +
                                    Tr("注意：未擦除的芯片上，EEPROM 中原有的数据因此会保留。"));
    QLabel* wholeFlashNote =
        explain(Tr("默认不发送全为 0xFF 的 FLASH 页：写入 0xFF 不改变芯片，结果相同而快得多。"));
    // The stock firmware's clocks, automatic first; our firmware sets its
    // own clock and ignores this.
    ispClock_ = new QComboBox(this);
    ispClock_->setObjectName(ObjectNameFor(kIspClockId));
    ispClock_->setAccessibleName(Tr("ISP 时钟 (USBasp 固件):"));
    // Row 0 is automatic with data 0, the value ispClock() returns for it and the row SetIspClock
    // falls back to.
    ispClock_->addItem(Tr("自动"), 0u);
    // Counts the index down from kUsbaspSckFastest and stops before kUsbaspSckAuto, so each later
    // row carries UsbaspSckHz of one index as its data.
    for (uint8_t i = kUsbaspSckFastest; i > kUsbaspSckAuto; --i)
        ispClock_->addItem(QString::fromStdString(IspClockText(UsbaspSckHz(i))), UsbaspSckHz(i));
    auto* clockRow = new QHBoxLayout;
    clockRow->addWidget(Control<QLabel>(this, kIspClockLabelId));
    clockRow->addWidget(ispClock_);
    clockRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Control<QPushButton>(this, 1));
    buttons->addWidget(Control<QPushButton>(this, 2));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(skipBlank_);
    layout->addWidget(skipBlankNote);
    layout->addWidget(wholeFlash_);
    layout->addWidget(wholeFlashNote);
    layout->addLayout(clockRow);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(460, 280);
    connect(Control<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(Control<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
}

int OptionsDialog::Open(bool skipBlank, bool wholeFlash)
{
    skipBlank_->setChecked(skipBlank);
    wholeFlash_->setChecked(wholeFlash);
    return exec();
}

void OptionsDialog::SetIspClock(uint32_t hz)
{
    // A clock the list lacks shows as the fastest one below it.
    const uint32_t shown = hz == 0 ? 0 : UsbaspSckHz(UsbaspClockIndex(hz));
    // Rounding the request through UsbaspClockIndex and back makes it equal to a row's data; if
    // even that is absent, findData gives -1 and row 0 is shown.
    const int row = ispClock_->findData(shown);
    ispClock_->setCurrentIndex(row < 0 ? 0 : row);
}

uint32_t OptionsDialog::ispClock() const
{
    return ispClock_->currentData().toUInt();
}

bool OptionsDialog::skipBlank() const
{
    return skipBlank_->isChecked();
}

bool OptionsDialog::wholeFlash() const
{
    return wholeFlash_->isChecked();
}

}  // namespace morsk
