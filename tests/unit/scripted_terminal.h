// A terminal held in memory for the line editor: what the keyboard sends comes in bursts (a key's
// sequence, a paste, a line typed fast), with a pause between bursts that is longer than any wait
// of the editor short of kForever; the echo is kept as a string, and so are the signal keys.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "line_editor.h"

class ScriptedTerminal final : public line_editor::Port {
 public:
  explicit ScriptedTerminal(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

  // A finite wait in a pause times out and the pause goes on; a wait without a limit sees the
  // pause end and the next burst begin. After the last burst: the end.
  int byte(int timeout_ms) override {
    while (at_ == current().size()) {
      if (timeout_ms != line_editor::kForever) return line_editor::kTimedOut;
      if (burst_ + 1 >= bursts_.size()) return line_editor::kEnd;
      ++burst_;
      at_ = 0;
    }
    return static_cast<unsigned char>(current()[at_++]);
  }
  void echo(const char* text, std::size_t length) override { shown_.append(text, length); }
  // What has arrived is what the terminal holds: the rest of the burst.
  void discard_input() override { at_ = current().size(); }
  void signal_key(line_editor::SignalKey key) override { signals_.push_back(key); }

  const std::string& shown() const { return shown_; }
  const std::vector<line_editor::SignalKey>& signals() const { return signals_; }

 private:
  const std::string& current() const {
    static const std::string kNothing;
    return burst_ < bursts_.size() ? bursts_[burst_] : kNothing;
  }

  std::vector<std::string> bursts_;
  std::size_t burst_ = 0;
  std::size_t at_ = 0;
  std::string shown_;
  std::vector<line_editor::SignalKey> signals_;
};
