/*
 * Builds the chip-choosing dialog from a control table, with the manufacturer and device lists
 * beside a logo, a search box and type radios. List changes are forwarded to DeviceSelectionModel,
 * which holds the indexes. Open loads the model first and then fills the widgets from it. Every
 * refill runs under a signal blocker, so clearing or adding items does not feed rows back into the
 * model. After Open, a change of manufacturer row refills the device list and the logo.
 */
#include "tr.h"
#include "device_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "control_table.h"

namespace morsk {
namespace {

// The ids are the keys Control looks up below; the layout loop over 1044..1047 relies on the four
// radio ids being consecutive.
const ControlSpec kControls[] = {
    {1, ControlKind::DefaultButton, "确定", true, "", ""},
    {2, ControlKind::Button, "取消", true, "", ""},
    {1042, ControlKind::List, "", true, "", "厂商名"},
    {1043, ControlKind::List, "", true, "", "器件名"},
    {1048, ControlKind::Picture, "", true, "", "厂商标志"},
    {1005, ControlKind::Edit, "", false, "", "查找"},
    {1044, ControlKind::Radio, "全部", false, "", ""},
    {1045, ControlKind::Radio, "EEPROM", false, "", ""},
    {1046, ControlKind::Radio, "MCU", false, "", ""},
    {1047, ControlKind::Radio, "PLD", false, "", ""},
};

// A manufacturer without a picture yields an empty path, and ShowLogo turns that into an empty
// pixmap.
QString LogoPath(ManufacturerLogo logo)
{
    switch (logo) {
    case ManufacturerLogo::Atmel: return QStringLiteral(":/icons/logo-atmel.svg");
    case ManufacturerLogo::Microchip: return QStringLiteral(":/icons/logo-microchip.svg");
    case ManufacturerLogo::Nordic: return QStringLiteral(":/icons/logo-nordic.svg");
    case ManufacturerLogo::None: break;
    }
    return {};
}

// Signals are blocked so that showing a highlight does not reach the model's Select methods and
// move its chosen index.
void Highlight(QListWidget* list, int row)
{
    const QSignalBlocker block(list);
    list->clearSelection();
    list->setCurrentRow(row);  // -1 leaves nothing highlighted
}

}  // namespace

DeviceDialog::DeviceDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Tr("选择器件"));
    CreateControls(kControls, this);
    manufacturers_ = Control<QListWidget>(this, 1042);
    devices_ = Control<QListWidget>(this, 1043);
    logo_ = Control<QLabel>(this, 1048);
    logo_->setFixedSize(160, 48);
    logo_->setAlignment(Qt::AlignCenter);

    auto* manufLabel = new QLabel(Tr("厂商名："), this);
    manufLabel->setBuddy(manufacturers_);
    auto* deviceLabel = new QLabel(Tr("器件名："), this);
    deviceLabel->setBuddy(devices_);

    auto* search = new QGroupBox(Tr("查找"), this);
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->addWidget(Control<QLineEdit>(this, 1005));
    auto* types = new QGroupBox(Tr("器件类型"), this);
    auto* typesLayout = new QVBoxLayout(types);
    for (int id = 1044; id <= 1047; ++id)
        typesLayout->addWidget(Control<QWidget>(this, id));

    auto* side = new QVBoxLayout;
    side->addWidget(logo_);
    side->addWidget(search);
    side->addWidget(types);
    side->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Control<QPushButton>(this, 1));
    buttons->addWidget(Control<QPushButton>(this, 2));
    side->addLayout(buttons);

    auto* grid = new QGridLayout(this);
    grid->addWidget(manufLabel, 0, 0);
    grid->addWidget(deviceLabel, 0, 1);
    grid->addWidget(manufacturers_, 1, 0);
    grid->addWidget(devices_, 1, 1);
    grid->addLayout(side, 0, 2, 2, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    resize(600, 400);

    connect(Control<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
    connect(Control<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
    // A user's row change reaches the model first, and then the device list and logo are redrawn
    // from it; the model ignores rows outside its list.
    connect(manufacturers_, &QListWidget::currentRowChanged, this, [this](int row) {
        model_.SelectManufacturer(row);
        ShowDevices();
        ShowLogo();
    });
    connect(devices_, &QListWidget::currentRowChanged, this, [this](int row) { model_.SelectDevice(row); });
    // A double click on a chip chooses it, as OK does.
    connect(devices_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The clicked row is handed to the model before closing, so the accepted device is the one
        // double-clicked.
        model_.SelectDevice(devices_->row(item));
        accept();
    });
}

int DeviceDialog::Open(const std::string& deviceList, int savedManufIndex, int savedDeviceIndex)
{
    // The model is loaded first; the widgets below only mirror its names, highlights and logo.
    model_.Open(deviceList, savedManufIndex, savedDeviceIndex);
    {
        const QSignalBlocker block(manufacturers_);
        manufacturers_->clear();
        for (const std::string& name : model_.manufacturers())
            manufacturers_->addItem(QString::fromStdString(name));
    }
    Highlight(manufacturers_, model_.manufacturerHighlight());
    ShowDevices();
    ShowLogo();
    // Blocks until OK, Cancel or a double click closes the dialog, and returns exec's result code.
    return exec();
}

void DeviceDialog::ShowDevices()
{
    {
        const QSignalBlocker block(devices_);
        devices_->clear();
        for (const std::string& name : model_.devices())
            devices_->addItem(QString::fromStdString(name));
    }
    Highlight(devices_, model_.deviceHighlight());
}

void DeviceDialog::ShowLogo()
{
    const QString path = LogoPath(model_.logo());
    logo_->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
    // The logo's enum value is kept as a widget property alongside the picture.
    logo_->setProperty("logo", static_cast<int>(model_.logo()));
}

}  // namespace morsk
