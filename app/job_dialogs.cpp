/*
 * Defines two dialogs. The first saves a job: a name, an engineer password typed twice, operator
 * mode and the fuse write. Its `Check` runs on every change to the password fields or the operator
 * box and enables OK only when nothing is wrong. `Open` resets the fields before `exec`, and the
 * accessors read the values afterwards. The second asks for the engineer password to leave
 * operator mode, and `TakePassword` hands it over once.
 */
#include "tr.h"
#include "job_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_table.h"

namespace morsk {
namespace {

const ControlSpec kJobSaveControls[] = {
    {kJobNameId, ControlKind::Edit, "", true, "", "工程名称"},
    {kJobPasswordId, ControlKind::Edit, "", true, "离开操作员模式时要输入的密码", "工程师密码"},
    {kJobPasswordAgainId, ControlKind::Edit, "", true, "", "再输入一次密码"},
    {kJobOperatorId, ControlKind::CheckBox, "打开时进入操作员模式", true, "", ""},
    {kJobFusesId, ControlKind::CheckBox, "", true, "自动烧录编程后写入并读回这些熔丝位", ""},
    {1, ControlKind::DefaultButton, "确定", true, "", ""},
    {2, ControlKind::Button, "取消", true, "", ""},
};

const ControlSpec kPasswordControls[] = {
    {kEngineerPasswordId, ControlKind::Edit, "", true, "", "工程师密码"},
    {1, ControlKind::DefaultButton, "确定", true, "", ""},
    {2, ControlKind::Button, "取消", true, "", ""},
};

// The buttons are fetched by id, so `CreateControls` must already have run for the dialog.
QHBoxLayout* OkCancel(QWidget* dialog)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Control<QPushButton>(dialog, 1));
    buttons->addWidget(Control<QPushButton>(dialog, 2));
    return buttons;
}

}  // namespace

JobSaveDialog::JobSaveDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("jobSaveDialog"));
    setWindowTitle(Tr("保存工程"));
    CreateControls(kJobSaveControls, this);
    name_ = Control<QLineEdit>(this, kJobNameId);
    password_ = Control<QLineEdit>(this, kJobPasswordId);
    again_ = Control<QLineEdit>(this, kJobPasswordAgainId);
    operator_ = Control<QCheckBox>(this, kJobOperatorId);
    fuses_ = Control<QCheckBox>(this, kJobFusesId);
    // Both password fields hide what is typed.
    for (QLineEdit* edit : {password_, again_})
        edit->setEchoMode(QLineEdit::Password);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("jobSaveProblem"));
    problem_->setStyleSheet(QStringLiteral("color: #c80000"));
    auto* form = new QFormLayout;
    form->addRow(Tr("工程名称:"), name_);
    form->addRow(Tr("工程师密码:"), password_);
    form->addRow(Tr("再输入一次:"), again_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(operator_);
    layout->addWidget(fuses_);
    layout->addWidget(problem_);
    layout->addStretch();
    layout->addLayout(OkCancel(this));
    resize(420, 220);
    // Changes to the name field do not trigger `Check`; only the password fields and the operator
    // box do.
    for (QLineEdit* edit : {password_, again_})
        connect(edit, &QLineEdit::textChanged, this, [this] { Check(); });
    connect(operator_, &QCheckBox::toggled, this, [this] { Check(); });
    connect(Control<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(Control<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
}

// OK only for a job that can be used as it is meant: the two passwords
// alike, and operator mode only with a password to leave it.
void JobSaveDialog::Check()
{
    QString problem;
    // A mismatch takes precedence; e.g. both fields empty with operator mode on give only the
    // second message.
    if (password_->text() != again_->text())
        problem = Tr("两次输入的密码不一样");
    else if (operator_->isChecked() && password_->text().isEmpty())
        problem = Tr("操作员模式需要工程师密码");
    problem_->setText(problem);
    // OK is enabled only when no problem was found.
    Control<QPushButton>(this, 1)->setEnabled(problem.isEmpty());
}

int JobSaveDialog::Open(const std::string& name, const QString& fuses, bool withFuses)
{
    name_->setText(QString::fromStdString(name));
    password_->clear();
    again_->clear();
    operator_->setChecked(false);
    // Checked only when the caller asks and there are fuses; with no fuses the box is hidden.
    fuses_->setChecked(withFuses && !fuses.isEmpty());
    fuses_->setVisible(!fuses.isEmpty());
    fuses_->setText(Tr("写入熔丝位: %1").arg(fuses));
    // Run after the reset, so the OK button and message match the cleared fields.
    Check();
    return exec();
}

// The name is trimmed; the password is returned exactly as typed.
std::string JobSaveDialog::name() const { return name_->text().trimmed().toStdString(); }
std::string JobSaveDialog::password() const { return password_->text().toStdString(); }
bool JobSaveDialog::operatorMode() const { return operator_->isChecked(); }
// A hidden box counts as unchecked, whatever its check state.
bool JobSaveDialog::withFuses() const { return !fuses_->isHidden() && fuses_->isChecked(); }

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("passwordDialog"));
    setWindowTitle(Tr("离开操作员模式"));
    CreateControls(kPasswordControls, this);
    password_ = Control<QLineEdit>(this, kEngineerPasswordId);
    password_->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr("请输入工程师密码:"), this));
    layout->addWidget(password_);
    layout->addLayout(OkCancel(this));
    connect(Control<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(Control<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
}

int PasswordDialog::Open()
{
    // Cleared on every opening, so an earlier entry is never shown.
    password_->clear();
    password_->setFocus();
    const int result = exec();
    return result;
}

std::string PasswordDialog::TakePassword()
{
    // The field is cleared once read, so the password does not remain in the edit after it is
    // taken.
    const std::string password = password_->text().toStdString();
    password_->clear();
    return password;
}

}  // namespace morsk
