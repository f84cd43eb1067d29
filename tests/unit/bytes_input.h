// A standard input stream over bytes held in memory: each fill of the stream takes at most
// `chunk` of them, as one read of a pipe or a typed line would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "streams.h"

class BytesInput {
 public:
  explicit BytesInput(std::string_view bytes, std::size_t chunk = streams::InStream::kBufferSize)
      : bytes_(bytes), chunk_(chunk), stream_(deliver, this) {}
  BytesInput(const BytesInput&) = delete;
  BytesInput& operator=(const BytesInput&) = delete;

  streams::InStream& stream() { return stream_; }
  // Everything that later reads would find.
  std::string rest() {
    std::string left;
    for (int c = stream_.get(); c != streams::InStream::kEnd; c = stream_.get()) left += static_cast<char>(c);
    return left;
  }
  // How many bytes the stream has taken from the source.
  std::size_t taken() const { return at_; }

 private:
  static std::size_t deliver(void* context, unsigned char* buffer, std::size_t capacity) {
    auto* self = static_cast<BytesInput*>(context);
    std::size_t n = std::min({capacity, self->chunk_, self->bytes_.size() - self->at_});
    std::memcpy(buffer, self->bytes_.data() + self->at_, n);
    self->at_ += n;
    return n;
  }

  std::string bytes_;
  std::size_t at_ = 0;
  std::size_t chunk_;
  streams::InStream stream_;
};
