// The operation options dialog.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;

namespace morsk {

// Dialog 139 "操作选项": whether programming writes only the used part of
// the images, and whether it sends the flash pages of only 0xFF too. OK
// keeps the choices, Cancel forgets them.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    // Shows the stored choices; after OK, skipBlank() and wholeFlash()
    // are the new ones.
    int Open(bool skipBlank, bool wholeFlash);
    bool skipBlank() const;
    bool wholeFlash() const;
    // The stock USBasp firmware's ISP clock in Hz, 0 automatic: shown
    // before Open, read after OK.
    void SetIspClock(uint32_t hz);
    uint32_t ispClock() const;

private:
    QCheckBox* skipBlank_;
    QCheckBox* wholeFlash_;
    QComboBox* ispClock_;
};

}  // namespace morsk
