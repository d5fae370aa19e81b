// The Keys metadata of a QuickTime "meta" box with the "mdta" handler: key names listed in its
// "keys" box and their values in "ilst" items numbered after the keys. Read, edited and written
// back in place; items keep their order. Pure; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/photos/writer/detail/Mp4Boxes.h"

namespace kit::photos::detail {

class QuickTimeKeys {
public:
    static bool holdsKeys(const mp4::Box& meta);
    // A meta box with a handler and empty tables: QuickTime's kind, or ISO's that starts with a
    // version and flags.
    static mp4::Box emptyMeta(bool quickTime);
    // Nullopt when the tables are damaged.
    static std::optional<QuickTimeKeys> read(const mp4::Box& meta);

    // Removes the keys, and their values, for which `matches(name, textValues)` holds.
    // Returns how many went.
    std::size_t removeIf(
        const std::function<bool(std::string_view, const std::vector<std::string>&)>& matches);
    bool has(std::string_view name) const;
    // Makes `value` (UTF-8 text) the only value of `name`, adding the key when missing.
    void setText(std::string_view name, const std::string& value);

    void writeTo(mp4::Box& meta) const;

private:
    struct Key {
        std::uint32_t nameSpace = 0;
        std::string name;
        bool removed = false;
    };
    struct Item {
        std::size_t key;  // into keys_; npos for an item whose number names no key
        mp4::Box box;
    };
    static constexpr std::size_t kNoKey = std::size_t(-1);

    std::vector<std::string> textValues(std::size_t key) const;

    std::string keysVersion_;
    std::vector<Key> keys_;
    std::vector<Item> items_;
};

}  // namespace kit::photos::detail
