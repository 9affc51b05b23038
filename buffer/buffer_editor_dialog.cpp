/*
 * Builds and runs the buffer editor dialog, and provides the helpers for its range line and fill
 * byte. The constructor creates the widgets from kControls, lays them out and connects the buttons
 * and editor signals. Open binds a DataBuffer and a ChipProfile, loads the used part of the
 * buffer's view into the hex editor and runs the dialog modally. Edits, Fill included, change only
 * the editor's model; ShowChecksum and ShowAddress refresh the labels from that model, and after
 * exec the owner reads edited() and the option getters.
 */
#include "tr.h"
#include "buffer_editor_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <QVBoxLayout>

#include "control_table.h"
#include "hex_edit_base.h"
#include "text_util.h"

namespace morsk {
namespace {

// CreateControls turns this table into widgets, and Control<T>(this, id) in this file fetches them
// by these ids, so an id changed here must change at each such call.
const ControlSpec kControls[] = {
    {1046, ControlKind::Label, "ADDRESS", true, "", "地址"},
    {1044, ControlKind::Label, "CHKSUM", true, "", "效验和"},
    {1045, ControlKind::Label, "BUFFER", true, "", "数据缓冲区范围"},
    {1047, ControlKind::CheckBox, "在选择器件后清除缓冲区", true, "", ""},
    {1048, ControlKind::CheckBox, "载入新的文件时清除缓冲区", true, "", ""},
    {1049, ControlKind::CheckBox, "退出系统时保存缓冲区", false, "", ""},
    {1041, ControlKind::Button, "填充", true, "", ""},
    {1007, ControlKind::Button, "编辑", false, "", ""},
    {1, ControlKind::Button, "确定", true, "", ""},
    {2, ControlKind::DefaultButton, "取消", true, "", ""},
};

}  // namespace

std::string BufferRangeLine(uint32_t total)
{
    // The upper bound is the byte count itself: for 0x2200 bytes the line ends "00000000H -
    // 00002200H".
    return "数据缓冲区范围: " + Format("00000000H - %08XH", total);
}

std::optional<uint8_t> ParseFillValue(const std::string& text)
{
    if (text.empty())
        return uint8_t{0xFF};
    if (text.size() > 2 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    // The checks above leave stoul one or two hex digits, so it cannot throw or exceed 0xFF: "a7"
    // gives 0xA7 and "F" gives 0x0F.
    return static_cast<uint8_t>(std::stoul(text, nullptr, 16));
}

BufferEditorDialog::BufferEditorDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("EDITBUFFER"));
    CreateControls(kControls, this);
    editor_ = new CHexEditBase(this);
    editor_->setObjectName(ObjectNameFor(1040));
    editor_->setAccessibleName(Tr("数据"));
    checksum_ = Control<QLabel>(this, 1044);
    range_ = Control<QLabel>(this, 1045);
    address_ = Control<QLabel>(this, 1046);
    for (QLabel* label : {checksum_, range_, address_}) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setWordWrap(false);
    }

    auto* lines = new QGroupBox(this);
    auto* linesLayout = new QGridLayout(lines);
    linesLayout->addWidget(address_, 0, 0);
    linesLayout->addWidget(checksum_, 0, 1);
    linesLayout->addWidget(range_, 1, 0, 1, 2);
    auto* options = new QGroupBox(this);
    auto* optionsLayout = new QVBoxLayout(options);
    for (int id : {1047, 1048, 1049})
        optionsLayout->addWidget(Control<QCheckBox>(this, id));
    auto* middle = new QHBoxLayout;
    middle->addWidget(lines, 1);
    middle->addWidget(options);
    // The value 填充 writes, next to it.
    fillValue_ = new QLineEdit(QStringLiteral("FF"), this);
    fillValue_->setObjectName(QStringLiteral("fillValue"));
    fillValue_->setAccessibleName(Tr("填充值"));
    fillValue_->setMaxLength(2);
    // The validator and length limit allow at most two hex digits but still let an empty field
    // through, which ParseFillValue turns into 0xFF.
    fillValue_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}")), fillValue_));
    fillValue_->setFixedWidth(fillValue_->fontMetrics().horizontalAdvance(QStringLiteral("FFFF")) + 12);
    auto* fillLabel = new QLabel(Tr("填充值:"), this);
    fillLabel->setBuddy(fillValue_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Control<QPushButton>(this, 1041));
    buttons->addWidget(fillLabel);
    buttons->addWidget(fillValue_);
    buttons->addWidget(Control<QPushButton>(this, 1007));
    buttons->addStretch();
    for (int id : {1, 2})
        buttons->addWidget(Control<QPushButton>(this, id));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_, 1);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    resize(760, 520);

    connect(Control<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(Control<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
    connect(Control<QPushButton>(this, 1041), &QPushButton::clicked, this, &BufferEditorDialog::Fill);
    connect(editor_, &CHexEditBase::caretMoved, this, &BufferEditorDialog::ShowAddress);
    connect(editor_, &CHexEditBase::changed, this, &BufferEditorDialog::ShowChecksum);
}

int BufferEditorDialog::Open(DataBuffer& buffer, const ChipProfile& profile, bool clearOnChipChange,
                             bool clearOnLoad)
{
    // Open keeps pointers to both arguments, and ViewBytes reads profile_ through them, so both
    // must outlive the dialog's use of them.
    buffer_ = &buffer;
    profile_ = &profile;
    setWindowTitle(Tr("数据缓冲区"));
    // Shows buffer.view as it stands, cut to the chip's flash plus EEPROM size; Open does not
    // compose the view itself.
    const uint32_t total = ViewBytes();
    ShowText(range_, Tr(BufferRangeLine(total)));
    ShowAddress(0);
    Control<QCheckBox>(this, 1047)->setChecked(clearOnChipChange);
    Control<QCheckBox>(this, 1048)->setChecked(clearOnLoad);
    Control<QCheckBox>(this, 1049)->setChecked(false);
    editor_->SetAddressDigits(8);
    editor_->SetShowAddress(true);
    editor_->SetShowAscii(true);
    editor_->SetBytesPerRow(16, true);
    // The editor receives only the used prefix: 8192 bytes of flash and 512 of EEPROM give an
    // 8704-byte copy.
    editor_->SetData(std::span<const uint8_t>(buffer.view).first(total));
    ShowChecksum();
    fillValue_->setText(QStringLiteral("FF"));
    editor_->setFocus();
    return exec();
}

std::span<const uint8_t> BufferEditorDialog::edited() const
{
    // Points into the editor model's bytes, not into the data buffer; the caller must copy them
    // back, for example with ApplyEditedView.
    return editor_->model().data();
}

bool BufferEditorDialog::clearOnChipChange() const
{
    return Control<QCheckBox>(this, 1047)->isChecked();
}

bool BufferEditorDialog::clearOnLoad() const
{
    return Control<QCheckBox>(this, 1048)->isChecked();
}

void BufferEditorDialog::ShowAddress(uint32_t index)
{
    ShowText(address_, Tr("地  址: ") + QString::fromStdString(Format("%08XH", index)));
}

uint32_t BufferEditorDialog::ViewBytes() const
{
    // Each term is clamped to its capacity, so the sum never exceeds kViewCapacity and the cut in
    // Open stays inside view.
    return UsedFlash(*profile_) + UsedEeprom(*profile_);
}

void BufferEditorDialog::ShowChecksum()
{
    // Of what OK would take, the same sum as the main window's line.
    const std::vector<uint8_t>& bytes = editor_->model().data();
    // Sums the editor copy into 32 bits: the bytes 01 02 03 FF give 0x105, shown as "效验和:
    // 00000105H".
    ShowText(checksum_, Tr(ChecksumText(std::accumulate(bytes.begin(), bytes.end(), uint32_t{0}))));
}

void BufferEditorDialog::Fill()
{
    const std::optional<uint8_t> value = ParseFillValue(fillValue_->text().toStdString());
    std::vector<uint8_t> bytes = editor_->model().data();
    // An invalid fill text or an empty buffer returns without any message.
    if (!value || bytes.empty())
        return;
    const hexedit::HexEditModel& m = editor_->model();
    uint32_t begin = 0;
    uint32_t end = static_cast<uint32_t>(bytes.size()) - 1;
    const bool selected = m.HasSelection();
    if (selected) {
        // A selection may run either way, so the lower end starts the fill and the upper end is
        // clamped to the last byte: selecting from 0x20 back to 0x10 fills 0x10 through 0x20.
        begin = std::min(m.selectionBegin(), m.selectionEnd());
        end = std::min(std::max(m.selectionBegin(), m.selectionEnd()), end);
    } else {
        // No selection: the whole buffer, but not without asking.
        const QString question = Tr("没有选中的字节。把整个缓冲区 (%1 字节) 都填充为 %2 吗?")
                                     .arg(bytes.size())
                                     .arg(QString::asprintf("%02X", *value));
        if (QMessageBox::question(this, Tr("数据缓冲区"), question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // end is inclusive, hence the +1; with no selection this covers indices 0 through size-1.
    std::fill(bytes.begin() + begin, bytes.begin() + end + 1, *value);
    editor_->SetData(bytes);
    if (selected)
        editor_->SetSelection(begin, end, true);
    ShowAddress(editor_->model().caretIndex());
    ShowChecksum();
}

}  // namespace morsk
