// SPDX-License-Identifier: GPL-3.0-or-later
// The texts that the whole system writes the same way: the line end, the banner,
// the outcome of a request that went as asked and the log's separator line.
#pragma once

namespace orvatrix {

inline constexpr const char* kCRLF = "\r\n";
inline constexpr const char* kBannerStart = "Orvatrix V2.13A ";
inline constexpr const char* kBanner = "Orvatrix V2.13A file server";
// The outcome of a request that went as asked.
inline constexpr const char* kResultOk = "OK";
inline constexpr const char* kSeparatorLine = "------------------------------------------------------------------";

}  // namespace orvatrix
