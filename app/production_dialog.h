// "序列号和生产记录": the serial number written into every programmed chip
// and the production log file, kept in setup.ini ([SERIAL], [LOG]).
#pragma once

#include <QDialog>

#include "production_run.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace morsk {

class ProductionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProductionDialog(QWidget* parent = nullptr);

    // Shows `options` with the counter's Next as `settingsFile` has it now
    // (other processes move it). OK saves them there, Next only when the
    // user changed it; a refused value keeps the dialog open with the
    // reason. After OK, options() holds what was saved.
    int Open(const std::string& settingsFile, const ProductionOptions& options);
    const ProductionOptions& options() const { return options_; }

    void accept() override;

private:
    void AddressChanged();

    std::string settingsFile_;
    ProductionOptions options_;
    uint64_t shownNext_ = 0;
    QCheckBox* enabled_;
    QComboBox* memory_;
    QLineEdit* address_;
    QSpinBox* size_;
    QComboBox* format_;
    QLineEdit* next_;
    QSpinBox* step_;
    QLineEdit* logFile_;
};

}  // namespace morsk
