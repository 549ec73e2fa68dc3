#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorna {

// The program's built-in data list in its stored form: data lines read item by item with a
// read position that only moves forward.
class DataItems {
public:
    DataItems();
    // The next item as text: quoted items keep every blank, unquoted ones lose the blanks
    // around them.
    std::string nextDataItem();

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace vorna
