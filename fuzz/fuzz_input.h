// Reads a fuzz input as a stream of choices: each call takes the next bytes
// (little-endian), and an exhausted input yields zeros, so every input gives
// one well-defined sequence of choices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cssfilter::fuzzing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
  std::uint32_t u32() { return u16() | (static_cast<std::uint32_t>(u16()) << 16); }
  // A number in [0, n), n > 0.
  std::size_t below(std::size_t n) { return u8() % n; }
  bool oneIn(unsigned n) { return u8() % n == 0; }
  // Up to `max` of the following bytes.
  std::string bytes(std::size_t max) {
    const std::size_t n = below(max + 1);
    std::string out;
    for (std::size_t i = 0; i < n && pos_ < size_; ++i) out.push_back(static_cast<char>(u8()));
    return out;
  }
  // Everything not read yet.
  std::string rest() {
    std::string out(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
    pos_ = size_;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace cssfilter::fuzzing
