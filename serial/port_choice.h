// Between a stored port setting and the marked item of a port list.
//
// A list shows its fixed entries (values 0 .. fixed-1) and after them the
// discovered devices; the settings record holds `fixed` itself for "the
// device named in the extension block". The list's cluster counts on:
// the device at place i of the list is item fixed + i.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "serial/port_discovery.h"

struct TPortChoice {
    int32_t Value = 0;   // the record's port value
    std::string Device;  // the extension block's device; used when Value == fixed

    friend bool operator==(const TPortChoice&, const TPortChoice&) = default;
};

// The item to mark. A stored device that is not in the list (no device
// named, or a damaged file), and a value outside the list, mark nothing.
int32_t PortItemOf(const TPortChoice& stored, int32_t fixed,
                   const std::vector<TSerialDevice>& devices);

// The choice after the dialog: a fixed entry clears the device; a device
// stores `fixed` and its path; an item that is neither (nothing was marked)
// keeps what was stored, as an unmarked list keeps its value.
TPortChoice PortChoiceOf(int32_t item, const TPortChoice& stored, int32_t fixed,
                         const std::vector<TSerialDevice>& devices);

// The lists' item texts for the devices.
std::vector<std::string> DeviceLabels(const std::vector<TSerialDevice>& devices);
