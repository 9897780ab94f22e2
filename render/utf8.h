#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary {

// The length of the valid UTF-8 sequence that starts at `at`, or 0 where none does (a stray
// byte, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at);

// The code point of the valid sequence of `length` bytes at `at`.
std::uint32_t Utf8CodePoint(const std::string& text, std::size_t at, std::size_t length);

}  // namespace tessary
