// The operation options dialog.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;

namespace morsk {

// Dialog 139 "操作选项": whether programming writes only the used part of
// the images. OK keeps the choice, Cancel forgets it.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    // Shows the stored choice; after OK, skipBlank() is the new one.
    int Open(bool skipBlank);
    bool skipBlank() const;
    // The stock USBasp firmware's ISP clock in Hz, 0 automatic: shown
    // before Open, read after OK.
    void SetIspClock(uint32_t hz);
    uint32_t ispClock() const;

private:
    QCheckBox* skipBlank_;
    QComboBox* ispClock_;
};

}  // namespace morsk
