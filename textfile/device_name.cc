/*
 * Matches the first five bytes of a name against a fixed table and tells, for the device found,
 * which directions of transfer it allows.
 */
#include "textfile/device_name.h"

#include <array>
#include <utility>

#include "platform/letter_case.h"

namespace quillmar {

namespace {

constexpr std::array<std::pair<std::string_view, Device>, 8> kDevices{{
    {"KYBD:", Device::keyboard},
    {"SCRN:", Device::screen},
    {"NULL:", Device::null},
    {"LPT1:", Device::printer1},
    {"LPT2:", Device::printer2},
    {"LPT3:", Device::printer3},
    {"COM1:", Device::serial1},
    {"COM2:", Device::serial2},
}};

}  // namespace

std::optional<Device> device_named(std::string_view name) {
  // Each table name is five bytes long, so this keeps name[same] in bounds; "LPT1" without its
  // colon names no device, while "lpt1:x" does.
  if (name.size() < 5) return std::nullopt;
  for (const auto& [device_name, device] : kDevices) {
    std::size_t same = 0;
    while (same < device_name.size() && capital(name[same]) == device_name[same]) ++same;
    if (same == device_name.size()) return device;
  }
  return std::nullopt;
}

bool can_read(Device device) {
  return device == Device::keyboard || device == Device::serial1 || device == Device::serial2;
}

bool can_write(Device device) {
  return device != Device::keyboard;
}

}  // namespace quillmar
