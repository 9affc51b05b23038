/*
 * Holds the state behind the device dialog: the names read from Device.csv, the current
 * manufacturer's devices, the saved and chosen indexes, and the logo. Open must run first.
 * SelectManufacturer and SelectDevice then move the chosen indexes and ignore positions outside
 * the current lists.
 */
#include "device_selection.h"

namespace morsk {

// The comparison is exact and case-sensitive; any other manufacturer gets no logo.
ManufacturerLogo LogoFor(const std::string& manufacturer)
{
    if (manufacturer == kAtmel)
        return ManufacturerLogo::Atmel;
    if (manufacturer == "MICROCHIP")
        return ManufacturerLogo::Microchip;
    if (manufacturer == kNordic)
        return ManufacturerLogo::Nordic;
    return ManufacturerLogo::None;
}

void DeviceSelectionModel::Open(const std::string& deviceList, int savedManufIndex, int savedDeviceIndex)
{
    savedManuf_ = chosenManuf_ = savedManufIndex;
    savedDevice_ = chosenDevice_ = savedDeviceIndex;
    // An unreadable file leaves the list empty, so every later Select call is ignored.
    if (!ReadDeviceNames(deviceList, list_))
        list_.clear();
    manufacturers_.clear();
    for (const ManufacturerEntry& m : list_)
        manufacturers_.push_back(m.name);
    // A saved index past the list leaves the device list empty.
    FillDevices(savedManufIndex);
    // The selected manufacturer's picture from the start, none when the
    // saved index names no manufacturer.
    logo_ = savedManufIndex >= 0 && static_cast<size_t>(savedManufIndex) < manufacturers_.size()
                ? LogoFor(manufacturers_[static_cast<size_t>(savedManufIndex)])
                : ManufacturerLogo::None;
}

void DeviceSelectionModel::FillDevices(int manufacturer)
{
    devices_.clear();
    if (manufacturer >= 0 && static_cast<size_t>(manufacturer) < list_.size())
        devices_ = list_[static_cast<size_t>(manufacturer)].devices;
}

void DeviceSelectionModel::SelectManufacturer(int position)
{
    if (position < 0 || static_cast<size_t>(position) >= manufacturers_.size())
        return;
    FillDevices(position);
    chosenManuf_ = position;
    logo_ = LogoFor(manufacturers_[static_cast<size_t>(position)]);
}

void DeviceSelectionModel::SelectDevice(int position)
{
    if (position < 0 || static_cast<size_t>(position) >= devices_.size())
        return;
    chosenDevice_ = position;
}

}  // namespace morsk
