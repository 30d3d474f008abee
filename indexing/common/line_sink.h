// Where an indexer's progress lines go: kept in order, and handed on as they
// come to a window when the windowed front end connects one.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace indexing {

class line_sink {
 public:
  void put(std::string line) {
    if (forward_) forward_(line);
    lines_.push_back(std::move(line));
  }
  void connect(std::function<void(const std::string&)> forward) { forward_ = std::move(forward); }
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  std::function<void(const std::string&)> forward_;
};

}  // namespace indexing
