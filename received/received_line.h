#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// A line of the mailer's log that records a received file carries the tag
// "BINK Received-" at columns 19 to 32, and the file's path from column 38
// to its end.
bool is_received_line(std::string_view line);
// Empty for a line of fewer than 38 bytes.
std::string_view received_path(std::string_view line);
// Mail bundles and mail packets are told by the third-last and second-last
// bytes of their path.
bool is_mail_bundle(std::string_view path);
// A byte below 0x20 (a tab, a line feed, a NUL among them): no name a sysop
// gives a file, but what a log with other line ends than CR puts in a path.
bool holds_control_byte(std::string_view path);
// The line with the K of its tag, column 22, turned into k, so that a later
// run passes it over; made in `marked`, whose room serves line after line.
void mark_received_line(std::string_view line, std::string& marked);

}  // namespace quillmar
