/*
 * Turns hand-drawn UTF-8 sources into the code page 437 files that the game reads field by field.
 * convertSources goes through the table of sources and hands each text to convertSource, which
 * splits it into sections, checks and converts their lines into numbered fields, and writes the
 * fields out as CR LF lines. Faults in a source are not thrown but gathered as messages in one
 * list that the steps share, so a single run reports many of them. Parsing or field problems stop
 * a file before its bytes are built, because the later steps index the fields without checking
 * them.
 */
#include "data/tools/data_sources.h"

#include "console/pc_keys.h"
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <utility>

namespace vorna::data {

namespace {

// A run of consecutive fields that one section of a source supplies, one source line each.
struct SectionLayout {
    std::string_view name;
    // Counted from 1, so code that indexes the field list subtracts 1. The ranges of one file must
    // not overlap, or a later section would overwrite an earlier one's fields.
    int firstField;
    int lineCount;
    // Widths count characters between the bars, before any filler is added. Equal limits demand
    // that exact width, and checkWidth words its message accordingly.
    std::size_t minWidth;
    std::size_t maxWidth;
    bool digitsOnly = false;
    // Characters that the game shows with a meaning of their own over this section's cells.
    std::u32string_view reserved = {};
};

// Site fields: the game drops the first character of each and keeps the next 78.
constexpr std::array siteSections = {
    SectionLayout{"plan", 1, 10, 40, 40, false, U"\u2591\u2592\u2302o+"},
    SectionLayout{"notes", 11, 4, 0, 78},
    SectionLayout{"title", 15, 1, 1, 39},
    SectionLayout{"survey", 16, 2, 0, 78},
    SectionLayout{"panel", 18, 5, 20, 20, false, U"x"},
    SectionLayout{"record", 23, 1, 0, 78},
};
constexpr std::array screenSections = {SectionLayout{"screen", 1, 23, 0, 80}};
constexpr std::array bestSections = {SectionLayout{"best", 1, 1, 1, 11, true}};

// The sections are only viewed, so they must refer to the tables above, which live as long as the
// program. convertSource also recognises a site file by the address of its table.
struct FileKind {
    std::span<const SectionLayout> sections;
    // Put in front of each field of the file; without a value the fields are written as drawn.
    std::optional<char> filler;
};

// With this in front, a site field never begins with a blank, so leading blanks alone do not make
// encodeField quote it: "  ab" is stored as |  ab.
constexpr char siteFiller = '|';

// Codes that writeText acts on instead of showing them, and the end-of-file mark.
struct ForbiddenByte {
    std::uint8_t byte;
    std::string_view reason;
};
// Compared with the converted byte, not the source character. The double quote is here because the
// reader ends a quoted field at the first quote it meets and knows no escape, so encodeField could
// not store one.
constexpr std::array forbiddenBytes = {
    ForbiddenByte{byteOf(ControlCode::bell), "beeps instead of showing"},
    ForbiddenByte{byteOf(ControlCode::tab), "moves to the next tab stop instead of showing"},
    ForbiddenByte{byteOf(ControlCode::lineFeed), "ends the field and breaks the line"},
    ForbiddenByte{byteOf(ControlCode::cursorHome), "moves the cursor home instead of showing"},
    ForbiddenByte{byteOf(ControlCode::clearWindow), "clears the screen instead of showing"},
    ForbiddenByte{byteOf(ControlCode::carriageReturn), "ends the field and breaks the line"},
    ForbiddenByte{byteOf(ControlCode::endOfFile), "ends the file"},
    ForbiddenByte{byteOf(ControlCode::cursorRight), "moves the cursor instead of showing"},
    ForbiddenByte{byteOf(ControlCode::cursorLeft), "moves the cursor instead of showing"},
    ForbiddenByte{byteOf(ControlCode::cursorUp), "moves the cursor instead of showing"},
    ForbiddenByte{byteOf(ControlCode::cursorDown), "moves the cursor instead of showing"},
    ForbiddenByte{'"', "would end a quoted field"},
};

// The text is held as code points so that widths and positions count characters: a shade block is
// one column although UTF-8 spends three bytes on it.
struct SourceLine {
    int lineNumber;
    std::u32string text;
};

// The line number is that of the heading. Repeated headings stay separate entries here, and
// collectFields reports them.
struct Section {
    std::string name;
    int lineNumber;
    std::vector<SourceLine> lines;
};

class Problems {
public:
    Problems(std::string_view sourceName, std::vector<std::string>& list)
        : sourceName_(sourceName), list_(list) {}
    void add(int lineNumber, const std::string& message) {
        list_.push_back(std::string(sourceName_) + ":" + std::to_string(lineNumber) + ": " +
                        message);
    }
    // Looks at the whole list, so it answers for one source only if the list was empty at the
    // start, as it is in convertSource.
    bool any() const { return !list_.empty(); }

private:
    std::string_view sourceName_;
    std::vector<std::string>& list_;
};

// The result is a view into the argument. A carriage return is not trimmed, which is why
// parseSections removes it first; otherwise the closing bar would not be the last character.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Sections open with "[name]"; drawing lines stand between bars so that trailing blanks show;
// "#" starts a comment line; blank lines are ignored.
std::vector<Section> parseSections(std::string_view utf8Text, Problems& problems) {
    std::vector<Section> sections;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < utf8Text.size()) {
        auto end = utf8Text.find('\n', start);
        // A last line without a line feed still counts; start then passes the end of the text and
        // the loop stops.
        if (end == std::string_view::npos) {
            end = utf8Text.size();
        }
        std::string_view raw = utf8Text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // A lone "[" fails the second test, so at least two characters are present and the
        // subtraction cannot wrap. Blanks inside the brackets stay part of the name, so "[ plan ]"
        // is not "[plan]".
        if (line.front() == '[' && line.back() == ']') {
            sections.push_back({std::string(line.substr(1, line.size() - 2)), lineNumber, {}});
            continue;
        }
        // The length test keeps a single "|" from serving as both bars. "||" is a valid empty
        // line, and bars further inside belong to the drawing: "|a|b|" yields a|b.
        if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
            problems.add(lineNumber, "expected a [section], a |drawn line| or a # comment");
            continue;
        }
        if (sections.empty()) {
            problems.add(lineNumber, "a drawn line before the first [section]");
            continue;
        }
        const auto decoded = utf8Decode(line.substr(1, line.size() - 2));
        if (!decoded) {
            problems.add(lineNumber, "not valid UTF-8");
            // The line is left out of its section, so collectFields may report a wrong line count
            // as well.
            continue;
        }
        sections.back().lines.push_back({lineNumber, *decoded});
    }
    return sections;
}

// Goes on after a bad character so that each one in the line is reported, with its position
// counted from 1. One bad character is enough to withhold the whole text.
std::optional<std::string> toCp437(const SourceLine& line, Problems& problems) {
    std::string bytes;
    bool valid = true;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
        const char32_t codePoint = line.text[i];
        const std::string where =
            "character " + std::to_string(i + 1) + " '" + utf8Encode(codePoint) + "'";
        const auto byte = unicodeToCp437(codePoint);
        if (!byte) {
            problems.add(line.lineNumber, where + " has no code page 437 form");
            valid = false;
            continue;
        }
        const auto forbidden = std::find_if(forbiddenBytes.begin(), forbiddenBytes.end(),
                                            [&](const auto& f) { return f.byte == *byte; });
        if (forbidden != forbiddenBytes.end()) {
            problems.add(line.lineNumber, where + " is code " + std::to_string(*byte) + ", which " +
                                              std::string(forbidden->reason));
            valid = false;
            continue;
        }
        bytes += static_cast<char>(*byte);
    }
    return valid ? std::optional<std::string>(bytes) : std::nullopt;
}

void checkWidth(const SectionLayout& layout, const SourceLine& line, int row, Problems& problems) {
    const std::size_t width = line.text.size();
    const std::string what = std::string(layout.name) + " line " + std::to_string(row) + " is " +
                             std::to_string(width) + " characters wide";
    // A plan line of 38 characters is reported as "not 40", while a notes line of 79 is reported
    // as "outside 0 to 78".
    if (layout.minWidth == layout.maxWidth && width != layout.minWidth) {
        problems.add(line.lineNumber,
                     what + ", not " + std::to_string(layout.minWidth) + " (pad with blanks)");
    } else if (width < layout.minWidth || width > layout.maxWidth) {
        problems.add(line.lineNumber, what + ", outside " + std::to_string(layout.minWidth) +
                                          " to " + std::to_string(layout.maxWidth));
    }
    // An empty line passes this test, since there is no character to fail it; the minimum width
    // catches it instead.
    if (layout.digitsOnly && !std::all_of(line.text.begin(), line.text.end(),
                                          [](char32_t c) { return c >= U'0' && c <= U'9'; })) {
        problems.add(line.lineNumber, what + " and must hold digits only");
    }
    for (std::size_t i = 0; i < width; ++i) {
        if (layout.reserved.find(line.text[i]) != std::u32string_view::npos) {
            problems.add(line.lineNumber, "character " + std::to_string(i + 1) + " '" +
                                              utf8Encode(line.text[i]) +
                                              "' means something else on the game's screen");
        }
    }
}

// The fields of a file in order, each as its code page 437 text, before the filler.
std::vector<std::string> collectFields(const std::vector<Section>& sections,
                                       std::span<const SectionLayout> layouts, Problems& problems) {
    // The highest field number of any section: for a site the record section gives 23 + 1 - 1 =
    // 23.
    int fieldCount = 0;
    for (const auto& layout : layouts) {
        fieldCount = std::max(fieldCount, layout.firstField + layout.lineCount - 1);
    }
    std::vector<std::string> fields(static_cast<std::size_t>(fieldCount));
    for (const auto& section : sections) {
        const bool known = std::any_of(layouts.begin(), layouts.end(),
                                       [&](const auto& l) { return l.name == section.name; });
        if (!known) {
            problems.add(section.lineNumber, "unknown section [" + section.name + "]");
        }
    }
    for (const auto& layout : layouts) {
        std::vector<const Section*> found;
        for (const auto& section : sections) {
            if (section.name == layout.name) {
                found.push_back(&section);
            }
        }
        if (found.size() != 1) {
            const int where = found.empty() ? 1 : found[1]->lineNumber;
            problems.add(where, "needs exactly one [" + std::string(layout.name) + "] section");
            continue;
        }
        const Section& section = *found.front();
        if (std::cmp_not_equal(section.lines.size(), layout.lineCount)) {
            problems.add(section.lineNumber, "[" + section.name + "] holds " +
                                                 std::to_string(section.lines.size()) +
                                                 " lines, not " + std::to_string(layout.lineCount));
            continue;
        }
        for (std::size_t row = 0; row < section.lines.size(); ++row) {
            const SourceLine& line = section.lines[row];
            checkWidth(layout, line, static_cast<int>(row) + 1, problems);
            if (auto bytes = toCp437(line, problems)) {
                // The first panel row goes to index 18 - 1 + 0 = 17, which is field 18. A line
                // that cannot be converted leaves its field empty, but its problem keeps the file
                // from being written.
                fields[static_cast<std::size_t>(layout.firstField - 1) + row] = *bytes;
            }
        }
    }
    return fields;
}

// There is no bounds check: the list must reach field firstField + count - 1. For a site's panel
// that is 18 + 5 - 1 = 22, within its 23 fields.
std::vector<std::string> fieldRange(const std::vector<std::string>& fields, int firstField,
                                    int count) {
    const auto first = fields.begin() + (firstField - 1);
    return {first, first + count};
}

struct SourceEntry {
    std::string sourceName;
    std::string outputName;
    FileKind kind;
};

// The order here is also the order of the converted files and of the problems that convertSources
// returns.
std::vector<SourceEntry> sourceEntries() {
    std::vector<SourceEntry> entries;
    for (int site = 1; site <= 10; ++site) {
        entries.push_back({"site" + std::to_string(site) + ".txt",
                           "VORNA.S" + std::to_string(site),
                           {siteSections, siteFiller}});
    }
    entries.push_back({"screen.txt", "VORNA.SCR", {screenSections, std::nullopt}});
    entries.push_back({"best.txt", "VORNA.TOP", {bestSections, std::nullopt}});
    return entries;
}

// Returns a copy because the list it searches is gone after the call. The name must match exactly,
// without a folder.
std::optional<SourceEntry> entryFor(std::string_view sourceName) {
    for (auto& entry : sourceEntries()) {
        if (entry.sourceName == sourceName) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace

std::string encodeField(std::string_view cp437Text) {
    // The reader strips blanks at the edges of an unquoted field and ends it at a comma, so such
    // text needs quotes to come back unchanged. Inner blanks do not: "a b" stays bare. An empty
    // text is written as nothing and reads back empty.
    const bool needsQuotes =
        !cp437Text.empty() && (cp437Text.front() == ' ' || cp437Text.back() == ' ' ||
                               cp437Text.find(',') != std::string_view::npos);
    if (!needsQuotes) {
        return std::string(cp437Text);
    }
    return "\"" + std::string(cp437Text) + "\"";
}

// Each panel cell stands for a block of two by two plan cells and must be blank exactly when all
// four are. Only blank against drawn is compared, not which character is used. Cell k = 1, m = 2
// covers plan rows 2 to 3 and columns 4 to 5, which the message counts from 1: panel row 2, column
// 3, plan rows 3-4, columns 5-6.
std::vector<std::string> halfScaleProblems(const std::vector<std::string>& plan,
                                           const std::vector<std::string>& panel) {
    const auto blankAt = [](const std::vector<std::string>& rows, std::size_t row,
                            std::size_t column) {
        // Cells beyond the end of a row or of the list count as blank, so short input is never
        // read out of range.
        return row >= rows.size() || column >= rows[row].size() || rows[row][column] == ' ';
    };
    std::vector<std::string> problems;
    for (std::size_t k = 0; k < 5; ++k) {
        for (std::size_t m = 0; m < 20; ++m) {
            bool blockBlank = true;
            for (std::size_t row = 2 * k; row < 2 * k + 2; ++row) {
                for (std::size_t column = 2 * m; column < 2 * m + 2; ++column) {
                    blockBlank = blockBlank && blankAt(plan, row, column);
                }
            }
            if (blockBlank != blankAt(panel, k, m)) {
                std::ostringstream message;
                message << "panel row " << k + 1 << ", column " << m + 1 << " is "
                        << (blockBlank ? "drawn" : "blank") << " but plan rows " << 2 * k + 1 << "-"
                        << 2 * k + 2 << ", columns " << 2 * m + 1 << "-" << 2 * m + 2
                        << (blockBlank ? " are open ground" : " are not");
                problems.push_back(message.str());
            }
        }
    }
    return problems;
}

FileResult convertSource(std::string_view sourceName, std::string_view utf8Text) {
    FileResult result;
    Problems problems(sourceName, result.problems);
    const auto entry = entryFor(sourceName);
    if (!entry) {
        problems.add(0, "not a source of the game's files");
        return result;
    }
    result.file.name = entry->outputName;
    const auto sections = parseSections(utf8Text, problems);
    const auto fields = collectFields(sections, entry->kind.sections, problems);
    if (problems.any()) {
        return result;
    }
    // Compares table addresses, not contents, so the entry must view siteSections itself and not a
    // copy of it. Only site files have a plan and a panel.
    if (entry->kind.sections.data() == siteSections.data()) {
        for (const auto& message :
             halfScaleProblems(fieldRange(fields, 1, 10), fieldRange(fields, 18, 5))) {
            // A mismatch is reported, but the bytes are still built below.
            problems.add(0, message);
        }
    }
    for (const auto& field : fields) {
        // The filler goes on before encoding because the need for quotes depends on the final
        // text: " x " becomes "| x " and is quoted for its trailing blank alone.
        const std::string text =
            entry->kind.filler ? std::string(1, *entry->kind.filler) + field : field;
        result.file.bytes += encodeField(text) + "\r\n";
    }
    return result;
}

Conversion convertSources(const std::filesystem::path& sourceDirectory) {
    Conversion conversion;
    for (const auto& entry : sourceEntries()) {
        // Binary mode hands the bytes over unchanged on every platform; parseSections deals with
        // CR LF itself.
        std::ifstream in(sourceDirectory / entry.sourceName, std::ios::binary);
        if (!in) {
            conversion.problems.push_back(entry.sourceName + ": cannot be read");
            continue;
        }
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        auto result = convertSource(entry.sourceName, text);
        conversion.problems.insert(conversion.problems.end(), result.problems.begin(),
                                   result.problems.end());
        // Added even when the conversion reported problems, possibly with no bytes, so the
        // presence of a file does not mean that it succeeded. Only a source that could not be
        // opened has no entry.
        conversion.files.push_back(std::move(result.file));
    }
    return conversion;
}

} // namespace vorna::data
