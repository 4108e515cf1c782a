// CA_LIST_STATE: everything a document holds, as an exact copy that can be
// compared with another and given back to a document (CA_LIST::capture_state,
// CA_LIST::restore_state). The edit history keeps one per step.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct CA_LIST_STATE {
  std::u16string name;
  std::u16string description;
  int width = 0;
  int height = 0;
  // One attractor line per attractor in list order, with every real in the
  // exact form (CA_EXACT_NUMBERS). Lines are shared between the states of a
  // history where they are equal, so a step costs little more than what it
  // changed; they are never changed once made.
  std::vector<std::shared_ptr<const std::string>> lines;

  // The same document: texts, size and lines (by content).
  bool same_as(const CA_LIST_STATE& other) const;
};
