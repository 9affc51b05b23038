/*
 * Builds the fuse settings dialog over FuseEditModel: four rows of eight check boxes, each row
 * with a read-only hex value, plus default, read, write, OK and cancel buttons. A click on a box
 * rebuilds that row's byte in the model and shows the new value. Refresh copies the model's values
 * into the widgets, and ApplyLayout sets the captions and which boxes can be clicked. Read and
 * Write both go through Transfer, which holds the busy guard and the programmer claim around the
 * work. SayOutcome then posts status lines, colours the result label and, on failure, shows a
 * message box.
 */
#include "tr.h"
#include "fuse_dialog.h"
#include "text_util.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"
#include "fuse_transfer.h"

namespace morsk {
namespace {

// The dialog's caption, which its message boxes carry too.
QString Title()
{
    return Tr("熔丝位设置");
}

// Control ids of each row's boxes, indexed by bit number. The lock row's bit 7 takes 1055, out of
// its run. The fuse high row skips 1037 to 1039, which the default, write and read buttons use.
const std::array<std::array<int, 8>, kFuseRows> kBoxIds = {{
    {1056, 1057, 1058, 1059, 1060, 1061, 1062, 1055},  // lock byte, bit 0 first
    {1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034},  // fuse low
    {1035, 1036, 1040, 1041, 1042, 1043, 1044, 1045},  // fuse high
    {1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053},  // extended fuse
}};

// Per row: the group box title, the label in front of the value, and the id of the value's edit
// box.
struct RowText {
    const char* group;
    const char* label;
    int valueId;
};
// Indexed by row and cast to FuseRow, so the order must stay lock, low, high, extended, as in
// kBoxIds.
const RowText kRows[kFuseRows] = {
    {"Security", "Security:", 1018},
    {"Fuse Low Bits", "Fuse Low:", 1054},
    {"Fuse High Bits", "Fuse High:", 1016},
    {"Extended Fuse", "Extended Fuse:", 1017},
};

// Buttons and the four value edits made by CreateControls. The check boxes are created one by one
// in the constructor, because their ids come from kBoxIds.
const ControlSpec kControls[] = {
    {1, ControlKind::Button, "确  定", true, "", ""},
    {2, ControlKind::Button, "取  消", true, "", ""},
    {1037, ControlKind::Button, "默  认", true, "", ""},
    {1038, ControlKind::Button, "写  入", true, "", ""},
    {1039, ControlKind::Button, "读  取", true, "", ""},
    {1054, ControlKind::Edit, "", true, "", "Fuse Low"},
    {1016, ControlKind::Edit, "", true, "", "Fuse High"},
    {1017, ControlKind::Edit, "", true, "", "Extended Fuse"},
    {1018, ControlKind::Edit, "", true, "", "Security"},
};

}  // namespace

const std::array<std::array<int, 8>, kFuseRows>& FuseDialog::BoxIds()
{
    return kBoxIds;
}

FuseDialog::FuseDialog(ChipProfile& profile, LinkState& link, uint8_t& failureCount, BusyFilter& busy,
                       QWidget* owner)
    : QDialog(owner), model_(profile), link_(link, profile), failureCount_(failureCount), busy_(busy), owner_(owner)
{
    setWindowTitle(Title());
    CreateControls(kControls, this);
    auto* rows = new QVBoxLayout;
    for (int row = 0; row < kFuseRows; ++row) {
        auto* group = new QGroupBox(Tr(kRows[row].group), this);
        auto* line = new QHBoxLayout(group);
        // Bit 7 is added first, so the row reads like the byte written out, with bit 0 at the
        // right.
        for (int bit = 7; bit >= 0; --bit) {
            ControlSpec spec{kBoxIds[static_cast<size_t>(row)][static_cast<size_t>(bit)], ControlKind::CheckBox,
                             "----", false, "", ""};
            auto* box = static_cast<QCheckBox*>(CreateControl(spec, group));
            box->setMinimumWidth(86);
            boxes_[static_cast<size_t>(row)][static_cast<size_t>(bit)] = box;
            line->addWidget(box);
            // Every box of a row reports only its row, because SetRow rebuilds the whole byte from
            // all eight boxes.
            connect(box, &QCheckBox::clicked, this, [this, row] { RowClicked(static_cast<FuseRow>(row)); });
        }
        auto* value = Control<QLineEdit>(this, kRows[row].valueId);
        value->setReadOnly(true);
        // Shown on the dialog's own background, so it does not invite typing.
        QPalette look = value->palette();
        look.setColor(QPalette::Base, look.color(QPalette::Window));
        value->setPalette(look);
        value->setFocusPolicy(Qt::NoFocus);
        // Wide enough for "0xFF", the widest text that ValueText's "0x%02X" can give, plus
        // padding.
        value->setFixedWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0xFF")) + 24);
        values_[static_cast<size_t>(row)] = value;
        auto* label = new QLabel(Tr(kRows[row].label), group);
        label->setBuddy(value);
        // Every label gets the width of the longest label text, so the value boxes of all four
        // rows line up.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Extended Fuse:")) + 4);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addSpacing(12);
        line->addWidget(label);
        line->addWidget(value);
        rows->addWidget(group);
    }
    auto* buttons = new QHBoxLayout;
    auto* warning = new QLabel(Tr("注意：请谨慎设置容丝位!"), this);
    warning->setObjectName(QStringLiteral("warning"));
    buttons->addWidget(warning);
    buttons->addStretch();
    // Buttons from left to right: 默认, 读取, 写入, 确定, 取消.
    for (int id : {1037, 1039, 1038, 1, 2})
        buttons->addWidget(Control<QPushButton>(this, id));
    // What the last 读取 or 写入 did.
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("fuseResult"));
    result_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addWidget(result_);
    layout->addLayout(buttons);

    // OK only accepts. The model already holds the edited values, and only Cancel (through reject)
    // puts back the ones from opening.
    connect(Control<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(Control<QPushButton>(this, 2), &QPushButton::clicked, this, &FuseDialog::reject);
    // Default also reloads the layout, so the captions and the enabled state are redone after the
    // values.
    connect(Control<QPushButton>(this, 1037), &QPushButton::clicked, this, [this] {
        model_.Default();
        Refresh();
        ApplyLayout();
    });
    connect(Control<QPushButton>(this, 1039), &QPushButton::clicked, this, &FuseDialog::Read);
    connect(Control<QPushButton>(this, 1038), &QPushButton::clicked, this, &FuseDialog::Write);
}

int FuseDialog::Open()
{
    setWindowTitle(Title());
    // Open takes the saved copy and the layout before Refresh and ApplyLayout read them. Clearing
    // the label keeps an earlier session's result from showing.
    model_.Open();
    Refresh();
    ApplyLayout();
    result_->clear();
    return exec();
}

void FuseDialog::Refresh()
{
    for (int row = 0; row < kFuseRows; ++row) {
        const auto r = static_cast<FuseRow>(row);
        for (int bit = 0; bit < 8; ++bit)
            Box(r, bit)->setChecked(model_.Checked(r, bit));
        ShowText(values_[static_cast<size_t>(row)], QString::fromStdString(model_.ValueText(r)));
    }
}

void FuseDialog::ApplyLayout()
{
    for (int row = 0; row < kFuseRows; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            const FuseSlot& slot = model_.layout().bits[static_cast<size_t>(row)][static_cast<size_t>(bit)];
            QCheckBox* box = Box(static_cast<FuseRow>(row), bit);
            box->setText(QString::fromStdString(slot.caption));
            box->setAccessibleName(QString::fromStdString(slot.caption));
            box->setEnabled(slot.enabled);
        }
    }
    update();
}

void FuseDialog::RowClicked(FuseRow row)
{
    // Example: with only bits 0 and 3 checked, the model clears those bits of 0xFF and the row
    // shows 0xF6.
    std::array<bool, 8> checked{};
    for (int bit = 0; bit < 8; ++bit)
        checked[static_cast<size_t>(bit)] = Box(row, bit)->isChecked();
    model_.SetRow(row, checked);
    ShowText(values_[static_cast<size_t>(row)], QString::fromStdString(model_.ValueText(row)));
}

bool FuseDialog::Transfer(const std::function<FuseTransfer()>& transfer, FuseTransfer& result)
{
    // The guard keeps this dialog and the owner deaf to input until Transfer returns.
    BusyGuard guard(busy_, {this, owner_});
    std::string error;
    // A refused claim writes its reason to the diagnostics and reports ProgrammerInUse in the
    // status list, the label and a message box. In that case `result` is left untouched and
    // nothing is sent.
    if (claim_ && !claim_(error)) {
        link_.state().diagnostics->Write("Warning: " + error + "\n");
        if (addLine_)
            addLine_(ReportCode::ProgrammerInUse);
        result_->setText(Tr(ReportCode::ProgrammerInUse));
        QMessageBox::warning(this, Title(), Tr(ReportCode::ProgrammerInUse));
        return false;
    }
    RunOffThread([&] { result = transfer(); });
    // The claim is released only after the transfer call, so it covers the whole read or write.
    if (release_)
        release_();
    return true;
}

void FuseDialog::Read()
{
    FuseTransfer result;
    if (!Transfer([this] { return model_.Read(failureCount_, link_); }, result))
        return;
    // Refresh runs for every outcome, so the boxes show whatever the model holds after the read.
    Refresh();
    SayOutcome(result, true);
}

void FuseDialog::Write()
{
    // The risks are taken on the window thread before the worker starts. They compare against the
    // baseline from opening or from the last read or write.
    const std::vector<FuseRisk> risks = model_.WriteRisks();
    FuseTransfer result;
    bool declined = false;
    // The guard asks on the window thread while the write's worker waits;
    // "No" sends nothing.
    const auto write = [&] {
        if (!risks.empty()) {
            bool yes = false;
            ToWindowThread(
                [&] {
                    yes = QMessageBox::warning(this, Title(), Tr(RiskQuestion(risks)),
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
                },
                true);
            if (!yes) {
                declined = true;
                // A declined write returns NoAnswer as its value, but `declined` makes Write stop
                // before SayOutcome, so no failure is reported.
                return FuseTransfer::NoAnswer;
            }
        }
        return model_.Write(link_);
    };
    if (!Transfer(write, result) || declined)
        return;
    Refresh();
    SayOutcome(result, false);
}

void FuseDialog::SayOutcome(FuseTransfer result, bool reading)
{
    // The status list receives these lines for every result. The label is green only for Done.
    const std::vector<Report> lines = FuseTransferLines(result, reading, model_.profile(), model_.chipId());
    if (addLine_)
        for (const Report& line : lines)
            addLine_(line);
    QPalette look = result_->palette();
    look.setColor(QPalette::WindowText, result == FuseTransfer::Done ? QColor(0, 140, 0) : QColor(200, 0, 0));
    result_->setPalette(look);
    QString cause;
    switch (result) {
    case FuseTransfer::Done:
        // On success the first line is the one carrying the three byte values.
        result_->setText(Tr(lines.front()));
        return;
    case FuseTransfer::NoProgrammer:
        cause = Tr(ReportCode::ProgrammerInitFailed);
        break;
    case FuseTransfer::NoChip:
    // An empty socket and a missed echo are told to the user in one sentence.
    case FuseTransfer::NoAnswer:
        cause = Tr("芯片没有应答（没有芯片、芯片型号不对或接触不良）");
        break;
    case FuseTransfer::WrongChip:
        cause = Tr(WrongChipLine(model_.chipId().bytes));
        break;
    case FuseTransfer::NoFuses:
        // A family without fuses gets only the message box, with no cause sentence.
        QMessageBox::warning(this, Title(), Tr(ReportCode::NoFuses));
        return;
    }
    // Example: a wrong chip on a read shows the wrong-chip line, followed by the note that the
    // values shown were not read from the chip.
    const QString text = cause + (reading ? Tr("，显示的熔丝位数值不是从芯片读出的。")
                                          : Tr("，熔丝位没有写入芯片。"));
    result_->setText(text);
    QMessageBox::warning(this, Title(), text);
}

void FuseDialog::reject()
{
    // While a read or write runs, Escape or closing is ignored, so the model is not reverted
    // underneath the transfer.
    if (busy_.busy())
        return;
    model_.Cancel();
    QDialog::reject();
}

}  // namespace morsk
