/*
 * Edits the list of auto-run steps through a dialog with offered steps on the left, chosen steps
 * on the right and four buttons between them. All state lives in `model_`. `Open` loads the model
 * from a family and a sequence text, fills the left list once and draws the right one. Every add
 * or delete, by button or by double click, changes the model first and then rebuilds the right
 * list from it. After `exec` returns, the caller reads the new text from `sequence()`, which the
 * model builds.
 */
#include "tr.h"
#include "auto_editor_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"

namespace morsk {
namespace {

// Widgets made by `CreateControls` and fetched later by these ids; ids 1 and 2 are wired to accept
// and reject below.
const ControlSpec kControls[] = {
    {1042, ControlKind::List, "", true, "", "器件功能选项"},
    {1043, ControlKind::List, "", true, "", "自动烧录方式"},
    {1007, ControlKind::Button, "增加", true, "", ""},
    {1008, ControlKind::Button, "全部增加", true, "", ""},
    {1018, ControlKind::Button, "删除", true, "", ""},
    {1021, ControlKind::Button, "全部删除", true, "", ""},
    {1, ControlKind::DefaultButton, "确定", true, "", ""},
    {2, ControlKind::Button, "取消", true, "", ""},
};

}  // namespace

AutoEditorDialog::AutoEditorDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Tr("编辑自动烧录方式"));
    // Must run before any `Control` lookup, because the lookups find the widgets this call creates
    // by their ids.
    CreateControls(kControls, this);
    offered_ = Control<QListWidget>(this, 1042);
    chosen_ = Control<QListWidget>(this, 1043);
    auto* offeredLabel = new QLabel(Tr("器件功能选项："), this);
    offeredLabel->setBuddy(offered_);
    auto* chosenLabel = new QLabel(Tr("自动烧录方式："), this);
    chosenLabel->setBuddy(chosen_);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    // The four buttons stack between two stretches, so they stay centred vertically between the
    // lists.
    for (int id : {1007, 1008, 1018, 1021})
        middle->addWidget(Control<QPushButton>(this, id));
    middle->addStretch();
    auto* bottom = new QHBoxLayout;
    auto* note = new QLabel(Tr(kLockStepLastNote), this);
    note->setObjectName(QStringLiteral("lockStepNote"));
    note->setWordWrap(true);
    // Stretch factor 1 lets the note take the spare width and keeps OK and Cancel at their natural
    // size on the right.
    bottom->addWidget(note, 1);
    bottom->addWidget(Control<QPushButton>(this, 1));
    bottom->addWidget(Control<QPushButton>(this, 2));

    auto* grid = new QGridLayout(this);
    grid->addWidget(offeredLabel, 0, 0);
    grid->addWidget(chosenLabel, 0, 2);
    grid->addWidget(offered_, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(chosen_, 1, 2);
    grid->addLayout(bottom, 2, 0, 1, 3);
    resize(460, 340);

    // Shared by the button and the double click; the model receives -1 when no row is selected,
    // and the right list is redrawn after every change.
    const auto add = [this] {
        model_.Add(SelectedRow(offered_));
        ShowChosen();
    };
    const auto remove = [this] {
        model_.Delete(SelectedRow(chosen_));
        ShowChosen();
    };
    connect(Control<QPushButton>(this, 1007), &QPushButton::clicked, this, add);
    connect(offered_, &QListWidget::itemDoubleClicked, this, add);
    connect(Control<QPushButton>(this, 1008), &QPushButton::clicked, this, [this] {
        model_.AddAll();
        ShowChosen();
    });
    connect(Control<QPushButton>(this, 1018), &QPushButton::clicked, this, remove);
    connect(chosen_, &QListWidget::itemDoubleClicked, this, remove);
    connect(Control<QPushButton>(this, 1021), &QPushButton::clicked, this, [this] {
        model_.DeleteAll();
        ShowChosen();
    });
    connect(Control<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(Control<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
}

void AutoEditorDialog::AddStep(QListWidget* list, const std::string& step)
{
    // Giving the list as parent appends the item at the end, so items keep the model's order.
    auto* item = new QListWidgetItem(QString::fromStdString(step), list);
    // A tooltip is set only when the model has a non-empty note for the step.
    if (const std::string note = AutoEditorModel::NoteFor(step); !note.empty())
        item->setToolTip(Tr(note));
}

int AutoEditorDialog::SelectedRow(const QListWidget* list)
{
    // A list can have a current row with nothing selected, so selection is tested first and that
    // case counts as no row (-1).
    return list->selectedItems().isEmpty() ? -1 : list->currentRow();
}

int AutoEditorDialog::Open(uint8_t family, const char* sequence)
{
    // Loaded first, because the offered and chosen lists below are read from the model.
    model_.Open(family, sequence);
    // Cleared so that opening again does not append a second copy of the offered steps.
    offered_->clear();
    for (const std::string& step : model_.offered())
        AddStep(offered_, step);
    ShowChosen();
    return exec();
}

void AutoEditorDialog::ShowChosen()
{
    // Always rebuilt whole from the model, rather than patched, so the widget cannot drift from
    // the model's order.
    chosen_->clear();
    for (const std::string& step : model_.chosen())
        AddStep(chosen_, step);
}

}  // namespace morsk
