/*
 * Holds the built-in site codes and treasure names as one text and hands them out item by item,
 * much as BASIC reads its DATA lines. A single read position links the calls, so the ten codes
 * must be read before the ten names. Past the end, each call returns an empty string.
 */
#include "game/flow/data_items.h"

namespace vorna {

namespace {

// One data line of site codes, then one line per treasure; lines end with a line feed.
constexpr std::string_view storedData =
    " S1,S2,S3,S4,S5,S6,S7,S8,S9,S10\n"
    " \"             THE SWORD OF TORVALD THE GRIM!             \"\n"
    " \"          THE GOLD ARM BAND OF A ROMAN TRIBUNE!         \"\n"
    " \"                A MARBLE STATUE OF HERA!                \"\n"
    " \"          THE GOLD CROSS FROM THE CHAPEL ALTAR!         \"\n"
    " \"            THE ROYAL RING OF ORVAN KESSLIN!            \"\n"
    " \"        A 12TH CENTURY JEWELED COPY OF THE KORAN!       \"\n"
    " \"               A BAG OF ASSYRIAN COINS!                 \"\n"
    " \"         A SILVER DOUBLE-FACED MASK OF JANUS!           \"\n"
    " \"       A STONE PIECE OF THE ARK OF THE COVENANT!        \"\n"
    " \"             THE GOLDEN SHIELD OF HERCULES!             \"\n";

bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

DataItems::DataItems() : text_(storedData) {}

std::string DataItems::nextDataItem() {
    // Line feeds are skipped along with blanks, so the space that opens each stored line never
    // reaches an item.
    while (position_ < text_.size() &&
           (isSpaceOrTab(text_[position_]) || text_[position_] == '\n')) {
        ++position_;
    }
    std::string item;
    // The blanks inside the quotes centre the treasure names, so they are kept; a missing closing
    // quote would make the item run to the end of the text.
    if (position_ < text_.size() && text_[position_] == '"') {
        const std::size_t close = text_.find('"', position_ + 1);
        const std::size_t end = close == std::string_view::npos ? text_.size() : close;
        item = std::string(text_.substr(position_ + 1, end - position_ - 1));
        position_ = close == std::string_view::npos ? end : close + 1;
    } else {
        // In " S1,S2" the item starts at position 1 and stops at the comma at 3, giving "S1"; the
        // comma is then passed and the next call starts at 4.
        const std::size_t end = text_.find_first_of(",\n", position_);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        item = std::string(text_.substr(position_, stop - position_));
        while (!item.empty() && isSpaceOrTab(item.back())) {
            item.pop_back();
        }
        position_ = stop;
    }
    while (position_ < text_.size() && isSpaceOrTab(text_[position_])) {
        ++position_;
    }
    // A comma is consumed; a line end leaves the position for the next line's first item.
    if (position_ < text_.size() && (text_[position_] == ',' || text_[position_] == '\n')) {
        ++position_;
    }
    return item;
}

} // namespace vorna
