// A printer for tests: answers every byte sent with the next scripted status (ready once the
// script has run out) and keeps every byte sent and written and every job ended.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace tabvert::testing {

class RecordingPrinter : public platform::Printer {
 public:
  static constexpr std::uint8_t kReady = 0x90;  // not busy, selected
  static constexpr std::uint8_t kOff = 0x08;    // I/O error, not selected

  RecordingPrinter& Answer(std::initializer_list<std::uint8_t> statuses) {
    statuses_.insert(statuses_.end(), statuses);
    return *this;
  }

  std::uint8_t SendByte(std::uint8_t byte) override {
    sent.push_back(byte);
    stream.push_back(byte);
    if (statuses_.empty()) return kReady;
    const std::uint8_t status = statuses_.front();
    statuses_.pop_front();
    return status;
  }

  void Write(std::span<const std::uint8_t> bytes) override {
    written.insert(written.end(), bytes.begin(), bytes.end());
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }

  platform::Result<void> EndJob() override {
    ++jobs_ended;
    return end_job;
  }

  // Everything sent and written, in order, as text.
  std::string Stream() const { return std::string(stream.begin(), stream.end()); }

  std::vector<std::uint8_t> sent;     // by SendByte
  std::vector<std::uint8_t> written;  // by Write
  std::vector<std::uint8_t> stream;   // both, in order
  int jobs_ended = 0;
  platform::Result<void> end_job;  // what EndJob reports

 private:
  std::deque<std::uint8_t> statuses_;
};

}  // namespace tabvert::testing
