/*
 * Edits QuickTime Keys metadata held in a parsed meta box. read() turns the "keys" table into a
 * vector of keys, and each "ilst" item into an Item that points into that vector by index, so
 * edits change keys_ and items_ without renumbering anything. removeIf() marks keys removed;
 * setText() adds keys and replaces items. writeTo() then numbers the surviving keys from 1,
 * rebuilds both boxes and puts them back into the meta box. Removed keys stay in keys_ until
 * writing, so every Item index stays valid throughout.
 */
#include "kit/photos/writer/detail/QuickTimeKeys.h"

#include <algorithm>

namespace kit::photos::detail {

using mp4::fourCC;

namespace {

// A data box whose type field holds this value is read and written here as UTF-8 text.
constexpr std::uint32_t kUtf8 = 1;

// An ilst item is a container whose type is its key's number, holding one data box: 4 bytes of
// value type, 4 bytes of country and language, then the text. setText() passes 0 and writeTo()
// overwrites the type with the key's number.
mp4::Box textItem(std::uint32_t index, const std::string& value) {
    std::string data;
    mp4::putU32(data, kUtf8);
    mp4::putU32(data, 0);  // no country or language
    data += value;
    mp4::Box item;
    item.type = index;
    item.container = true;
    item.children.push_back(mp4::leaf(fourCC("data"), std::move(data)));
    return item;
}

}  // namespace

// The handler body is 4 bytes of version and flags, 4 more bytes, then the handler type, so bytes
// 8 to 11 must read "mdta". A shorter body, a missing handler or a leaf meta gives false.
bool QuickTimeKeys::holdsKeys(const mp4::Box& meta) {
    const mp4::Box* handler = meta.child(fourCC("hdlr"));
    return meta.container && handler && handler->body.size() >= 12 &&
           handler->body.substr(8, 4) == "mdta";
}

// The handler body is 8 zero bytes, "mdta", then 12 zero bytes. The keys body is 8 bytes: zero
// version and flags, then a zero count.
mp4::Box QuickTimeKeys::emptyMeta(bool quickTime) {
    std::string handler(8, '\0');
    handler += "mdta";
    handler.append(12, '\0');
    std::string keys(8, '\0');
    mp4::Box list;
    list.type = fourCC("ilst");
    list.container = true;
    mp4::Box meta;
    meta.type = fourCC("meta");
    meta.container = true;
    if (!quickTime) meta.body = std::string(4, '\0');
    meta.children = {mp4::leaf(fourCC("hdlr"), std::move(handler)),
                     mp4::leaf(fourCC("keys"), std::move(keys)), std::move(list)};
    return meta;
}

// keysVersion_ defaults to four zero bytes, so a meta without a keys box still writes a full keys
// header. Each key entry is a 32-bit size that counts its own 8 header bytes, then a namespace,
// then the name: size 16 carries an 8-byte name. A size under 8, or any read past the end, fails
// the whole read.
std::optional<QuickTimeKeys> QuickTimeKeys::read(const mp4::Box& meta) {
    QuickTimeKeys table;
    table.keysVersion_ = std::string(4, '\0');
    if (const mp4::Box* keys = meta.child(fourCC("keys"))) {
        mp4::Reader in{keys->body};
        table.keysVersion_ = std::string(in.take(4));
        const std::uint32_t count = in.u32();
        for (std::uint32_t i = 0; i < count && in.ok; ++i) {
            const std::uint32_t size = in.u32();
            if (size < 8) return std::nullopt;
            Key key;
            key.nameSpace = in.u32();
            key.name = std::string(in.take(size - 8));
            table.keys_.push_back(std::move(key));
        }
        if (!in.ok) return std::nullopt;
    }
    if (const mp4::Box* list = meta.child(fourCC("ilst"))) {
        if (!list->container) return std::nullopt;
        for (const auto& item : list->children) {
            // Items read as leaves are parsed again here as containers of their children. An item
            // whose body is not a run of boxes fails the read.
            mp4::Box box = item;
            if (!box.container) {
                auto parsed = mp4::parseChildren(item.body);
                if (!parsed) return std::nullopt;
                box = mp4::Box{};
                box.type = item.type;
                box.container = true;
                box.children = std::move(*parsed);
            }
            // Item numbers are 1-based. An item numbered 0 or above the key count is kept with
            // kNoKey, and writeTo() drops it: with 3 keys, item 2 maps to keys_[1] and item 5 to
            // kNoKey.
            const bool known = item.type >= 1 && item.type <= table.keys_.size();
            table.items_.push_back({known ? item.type - 1 : kNoKey, std::move(box)});
        }
    }
    return table;
}

// Collects the UTF-8 data values of every item for the key. Data boxes of other types, or too
// short to hold the two header words, are skipped.
std::vector<std::string> QuickTimeKeys::textValues(std::size_t key) const {
    std::vector<std::string> values;
    for (const auto& item : items_) {
        if (item.key != key) continue;
        for (const auto& data : item.box.children) {
            if (data.type != fourCC("data")) continue;
            mp4::Reader in{data.body};
            const std::uint32_t type = in.u32();
            in.u32();
            if (in.ok && type == kUtf8) values.emplace_back(in.take(in.left()));
        }
    }
    return values;
}

// Keys already removed are not offered to `matches` again, so the count covers only keys removed
// by this call. Items are erased after the scan; keys stay as removed entries so that other items'
// indices still point at their keys.
std::size_t QuickTimeKeys::removeIf(
    const std::function<bool(std::string_view, const std::vector<std::string>&)>& matches) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].removed || !matches(keys_[i].name, textValues(i))) continue;
        keys_[i].removed = true;
        ++count;
    }
    std::erase_if(items_,
                  [&](const Item& item) { return item.key != kNoKey && keys_[item.key].removed; });
    return count;
}

bool QuickTimeKeys::has(std::string_view name) const {
    return std::any_of(keys_.begin(), keys_.end(),
                       [&](const Key& key) { return !key.removed && key.name == name; });
}

// When a name appears more than once, the last live key with that name is used. A new key gets the
// "mdta" namespace.
void QuickTimeKeys::setText(std::string_view name, const std::string& value) {
    std::size_t key = kNoKey;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (!keys_[i].removed && keys_[i].name == name) key = i;
    }
    if (key == kNoKey) {
        keys_.push_back({fourCC("mdta"), std::string(name), false});
        key = keys_.size() - 1;
    }
    // The value takes the place of the first old one, so the items keep their order.
    auto first = std::find_if(items_.begin(), items_.end(),
                              [&](const Item& item) { return item.key == key; });
    Item replacement{key, textItem(0, value)};
    if (first == items_.end()) {
        items_.push_back(std::move(replacement));
        return;
    }
    *first = std::move(replacement);
    const auto firstIndex = first - items_.begin();
    // Walks backward from the end so that each erase leaves the indices still to visit unchanged,
    // and stops just after the replaced item, which stays.
    for (auto i = items_.size(); i-- > std::size_t(firstIndex) + 1;) {
        if (items_[i].key == key) items_.erase(items_.begin() + std::ptrdiff_t(i));
    }
}

// numbers maps each keys_ index to its new 1-based number; removed keys keep 0 and are skipped.
// Keys A, B (removed) and C become 1 and 2, so C's items are written as item 2. The old version
// bytes stay in front of the count.
void QuickTimeKeys::writeTo(mp4::Box& meta) const {
    std::vector<std::uint32_t> numbers(keys_.size(), 0);
    std::string keys = keysVersion_;
    std::uint32_t count = 0;
    std::string entries;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].removed) continue;
        numbers[i] = ++count;
        mp4::putU32(entries, static_cast<std::uint32_t>(keys_[i].name.size() + 8));
        mp4::putU32(entries, keys_[i].nameSpace);
        entries += keys_[i].name;
    }
    mp4::putU32(keys, count);
    keys += entries;

    mp4::Box list;
    list.type = fourCC("ilst");
    list.container = true;
    for (const auto& item : items_) {
        // An item whose number named no key would now name another one.
        if (item.key == kNoKey) continue;
        list.children.push_back(item.box);
        list.children.back().type = numbers[item.key];
    }

    // An existing keys or ilst box is replaced in place, keeping its position among meta's
    // children; a missing one is appended. The old ilst's tail bytes are carried over.
    if (mp4::Box* old = meta.child(fourCC("keys"))) {
        old->body = std::move(keys);
    } else {
        meta.children.push_back(mp4::leaf(fourCC("keys"), std::move(keys)));
    }
    if (mp4::Box* old = meta.child(fourCC("ilst"))) {
        list.tail = old->tail;
        *old = std::move(list);
    } else {
        meta.children.push_back(std::move(list));
    }
}

}  // namespace kit::photos::detail
