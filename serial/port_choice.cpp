/*
 * Translates a stored port setting into a list item and back, matching devices by path, so a
 * changed discovery order still finds the same one.
 */
#include "serial/port_choice.h"

namespace {

// Stands for "nothing marked": no cluster has this many items.
constexpr int32_t NoItem = -1;

}  // namespace

int32_t PortItemOf(const TPortChoice& stored, int32_t fixed,
                   const std::vector<TSerialDevice>& devices) {
    if (stored.Value >= 0 && stored.Value < fixed) return stored.Value;
    // Only fixed itself refers to a device; a larger or negative value marks nothing even with a
    // path stored.
    if (stored.Value != fixed || stored.Device.empty()) return NoItem;
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].Device == stored.Device) return fixed + static_cast<int32_t>(i);
    return NoItem;
}

TPortChoice PortChoiceOf(int32_t item, const TPortChoice& stored, int32_t fixed,
                         const std::vector<TSerialDevice>& devices) {
    if (item >= 0 && item < fixed) return {item, ""};
    // With fixed 4 and two devices, item 5 gives devices[1], while 6 and -1 fall through to
    // stored.
    if (item >= fixed && static_cast<size_t>(item - fixed) < devices.size())
        return {fixed, devices[static_cast<size_t>(item - fixed)].Device};
    return stored;
}

std::vector<std::string> DeviceLabels(const std::vector<TSerialDevice>& devices) {
    std::vector<std::string> labels;
    labels.reserve(devices.size());
    for (const TSerialDevice& d : devices) labels.push_back(d.Label());
    return labels;
}
