// Many flushes at once. A journaling file system commits concurrent fsync calls in one
// transaction, so a batch of files becomes durable for about the price of one.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace kit::photos::detail {

// Runs flush(i) for every i below count, on several threads when there is more than one, and
// returns what each returned (0 or errno), by index.
std::vector<int> flushTogether(std::size_t count, const std::function<int(std::size_t)>& flush);

}  // namespace kit::photos::detail
