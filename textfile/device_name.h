#pragma once

#include <optional>
#include <string_view>

#include "platform/file_system.h"

namespace quillmar {

// A name whose first five bytes are "KYBD:", "SCRN:", "NULL:", "LPT1:",
// "LPT2:", "LPT3:", "COM1:" or "COM2:", in any letter case, names that device
// whatever follows.
std::optional<Device> device_named(std::string_view name);

bool can_read(Device device);
bool can_write(Device device);

}  // namespace quillmar
