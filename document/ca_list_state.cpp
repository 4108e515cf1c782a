// Exact copies of the document: taking them, comparing them, giving them back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "document/ca_list.h"
#include "model/ca_text.h"

bool CA_LIST_STATE::same_as(const CA_LIST_STATE& other) const {
  if (width != other.width || height != other.height || name != other.name ||
      description != other.description || lines.size() != other.lines.size())
    return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != other.lines[i] && *lines[i] != *other.lines[i]) return false;
  }
  return true;
}

CA_LIST_STATE CA_LIST::capture_state(const CA_LIST_STATE* previous) const {
  std::unordered_map<std::string_view, const std::shared_ptr<const std::string>*> known;
  if (previous != nullptr) {
    known.reserve(previous->lines.size());
    for (const auto& line : previous->lines) known.emplace(*line, &line);
  }
  CA_LIST_STATE state;
  state.name = name;
  state.description = description;
  state.width = width;
  state.height = height;
  state.lines.reserve(attractors.size());
  const CA_EXACT_NUMBERS exact;
  for (size_t i = 0; i < attractors.size(); ++i) {
    std::string line = get_line(static_cast<int>(i));
    const auto found = known.find(line);
    if (found != known.end())
      state.lines.push_back(*found->second);
    else
      state.lines.push_back(std::make_shared<const std::string>(std::move(line)));
  }
  return state;
}

int CA_LIST::restore_state(const CA_LIST_STATE& state) {
  // The attractors now, in the same exact form, to find what stays.
  std::vector<std::string> now;
  now.reserve(attractors.size());
  {
    const CA_EXACT_NUMBERS exact;
    for (size_t i = 0; i < attractors.size(); ++i) now.push_back(get_line(static_cast<int>(i)));
  }
  const size_t wanted = state.lines.size();
  size_t head = 0;
  while (head < now.size() && head < wanted && now[head] == *state.lines[head]) ++head;
  size_t tail = 0;
  while (tail < now.size() - head && tail < wanted - head &&
         now[now.size() - 1 - tail] == *state.lines[wanted - 1 - tail])
    ++tail;

  // The new middle is made in a list of its own first: when one of them
  // cannot be made, nothing here has changed yet.
  CA_LIST middle;
  for (size_t i = head; i < wanted - tail; ++i) {
    if (middle.insert_line(-1, *state.lines[i]) != 0) return -1;
  }
  try {
    attractors.reserve(head + middle.attractors.size() + tail);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const auto first = attractors.begin() + static_cast<std::ptrdiff_t>(head);
  const auto last = attractors.end() - static_cast<std::ptrdiff_t>(tail);
  for (auto it = first; it != last; ++it) delete *it;
  attractors.erase(first, last);
  // Room was reserved above: the insertion cannot fail.
  attractors.insert(attractors.begin() + static_cast<std::ptrdiff_t>(head),
                    middle.attractors.begin(), middle.attractors.end());
  middle.attractors.clear();

  name = state.name;
  description = state.description;
  width = state.width;
  height = state.height;
  return 0;
}
