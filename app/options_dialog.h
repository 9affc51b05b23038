// The operation options dialog.
#pragma once

#include <QDialog>

class QCheckBox;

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

private:
    QCheckBox* skipBlank_;
    QCheckBox* wholeFlash_;
};

}  // namespace morsk
