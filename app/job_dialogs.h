// The two small dialogs of job files: what 保存工程 puts into the job beside
// the buffer and the settings, and the engineer password that leaves
// operator mode.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace morsk {

// Control ids of our own dialogs.
inline constexpr int kJobNameId = 1201;
inline constexpr int kJobPasswordId = 1202;
inline constexpr int kJobPasswordAgainId = 1203;
inline constexpr int kJobOperatorId = 1204;
inline constexpr int kJobFusesId = 1205;
inline constexpr int kEngineerPasswordId = 1211;

class JobSaveDialog : public QDialog {
    Q_OBJECT
public:
    explicit JobSaveDialog(QWidget* parent = nullptr);

    // `fuses`: the fuse dialog's values, offered for the job ("" when the
    // chip has no fuse bytes), checked when the open job has fuses. Every
    // opening starts with empty passwords.
    int Open(const std::string& name, const QString& fuses, bool withFuses);
    std::string name() const;
    std::string password() const;
    bool operatorMode() const;
    bool withFuses() const;

private:
    void Check();
    QLineEdit* name_;
    QLineEdit* password_;
    QLineEdit* again_;
    QCheckBox* operator_;
    QCheckBox* fuses_;
    QLabel* problem_;
};

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);
    // Empty at every opening: a password never stays in a widget.
    int Open();
    // The typed password; the field is emptied.
    std::string TakePassword();

private:
    QLineEdit* password_;
};

}  // namespace morsk
