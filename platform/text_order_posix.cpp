// The order of the tree's sorted items on Linux, close to the order the Windows tree
// control gives the same names: punctuation before digits before letters, Latin and
// Cyrillic letters of either case together, accented letters and Ё beside their plain
// letters, hyphens and apostrophes counted only when nothing else tells two names
// apart, and case last (lower case first). Texts are UTF-8.
//
// Two texts are compared level by level, as the Windows sort keys are: first what the
// characters are, then their accents, then their case, then the hyphens and
// apostrophes. Each level reads the texts afresh and stops at the first difference.
#include <cstdint>
#include <cstring>

#include "platform/system_posix.h"

namespace {

// Where a character sorts: its group, then its place in the group.
enum Group : uint32_t {
  GroupPunctuation = 1,  // ASCII punctuation, in the order of PunctuationOrder
  GroupSymbol,           // + < = >
  GroupOtherMark,        // other non-letters of Latin-1 and general punctuation
  GroupDigit,
  GroupLatin,
  GroupCyrillic,
  GroupOther,  // every other character, by its code
};

constexpr char PunctuationOrder[] = " !\"#$%&()*,./:;?@[\\]^_`{|}~";
constexpr char SymbolOrder[] = "+<=>";

// What one character counts for at the first three levels.
struct Unit {
  uint32_t primary;
  uint8_t accent;  // 0 plain, else the accent
  uint8_t upper;   // 1 for a capital
};

constexpr uint32_t weight(Group group, uint32_t place) {
  return group << 24 | place;
}

constexpr Unit latin(char letter, uint8_t accent, bool upper) {
  return {weight(GroupLatin, static_cast<uint32_t>(letter - 'a')), accent,
          static_cast<uint8_t>(upper ? 1 : 0)};
}

// Latin-1's small letters from U+00E0: the plain letter and its accent; 0 for the
// division sign and for the letters that sort as two.
struct Latin1Letter {
  char letter;
  uint8_t accent;
};
constexpr Latin1Letter Latin1Letters[32] = {
    {'a', 2}, {'a', 1}, {'a', 3}, {'a', 4}, {'a', 5}, {'a', 6}, {0, 0},   {'c', 7},
    {'e', 2}, {'e', 1}, {'e', 3}, {'e', 5}, {'i', 2}, {'i', 1}, {'i', 3}, {'i', 5},
    {'d', 8}, {'n', 4}, {'o', 2}, {'o', 1}, {'o', 3}, {'o', 4}, {'o', 5}, {0, 0},
    {'o', 9}, {'u', 2}, {'u', 1}, {'u', 3}, {'u', 5}, {'y', 1}, {0, 0},   {'y', 5},
};

// The Russian alphabet: U+0430 to U+044F in their order; ё (U+0451) is е with an accent.
constexpr uint32_t CyrillicBase = 0x0430;

uint32_t nextCodePoint(const unsigned char*& p) {
  uint32_t c = *p++;
  if (c < 0x80) return c;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (more == 0) return 0xFFFD;  // a stray continuation byte
  c &= 0x3F >> more;
  for (; more > 0 && (*p & 0xC0) == 0x80; --more)
    c = c << 6 | (*p++ & 0x3F);
  return more == 0 ? c : 0xFFFD;
}

// Hyphens and apostrophes: 1 to 4 as they sort among themselves; 0 for other characters.
int specialKind(uint32_t c) {
  switch (c) {
    case '\'':
      return 1;
    case '-':
      return 2;
    case 0x2013:  // en dash
      return 3;
    case 0x2014:  // em dash
      return 4;
  }
  return 0;
}

bool ignored(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || specialKind(c) != 0;
}

// The units of a character that is not ignored: one, or two for the letters that sort
// as two.
int unitsOf(uint32_t c, Unit out[2]) {
  if (c >= 'a' && c <= 'z') {
    out[0] = latin(static_cast<char>(c), 0, false);
  } else if (c >= 'A' && c <= 'Z') {
    out[0] = latin(static_cast<char>(c - 'A' + 'a'), 0, true);
  } else if (c >= '0' && c <= '9') {
    out[0] = {weight(GroupDigit, c - '0'), 0, 0};
  } else if (const char* mark =
                 c < 0x80 ? strchr(PunctuationOrder, static_cast<int>(c)) : nullptr) {
    out[0] = {weight(GroupPunctuation, static_cast<uint32_t>(mark - PunctuationOrder)), 0, 0};
  } else if (const char* symbol = c < 0x80 ? strchr(SymbolOrder, static_cast<int>(c)) : nullptr) {
    out[0] = {weight(GroupSymbol, static_cast<uint32_t>(symbol - SymbolOrder)), 0, 0};
  } else if (c == 0xB9 || c == 0xB2 || c == 0xB3) {  // superscript digits
    out[0] = {weight(GroupDigit, c == 0xB9 ? 1 : c - 0xB0), 1, 0};
  } else if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
    bool upper = c < 0xE0 && c != 0xDF;
    uint32_t lower = upper ? c + 0x20 : c;
    if (lower == 0xE6) {  // æ sorts as "ae"
      out[0] = latin('a', 0, upper);
      out[1] = latin('e', 0, upper);
      return 2;
    }
    if (lower == 0xDF) {  // ß as "ss"
      out[0] = out[1] = latin('s', 0, false);
      return 2;
    }
    if (lower == 0xFE) {  // þ as "th"
      out[0] = latin('t', 0, upper);
      out[1] = latin('h', 0, upper);
      return 2;
    }
    const Latin1Letter& letter = Latin1Letters[lower - 0xE0];
    out[0] = latin(letter.letter, letter.accent, upper);
  } else if (c >= 0x0410 && c <= 0x044F) {
    bool upper = c < CyrillicBase;
    out[0] = {weight(GroupCyrillic, (upper ? c + 0x20 : c) - CyrillicBase), 0,
              static_cast<uint8_t>(upper)};
  } else if (c == 0x0401 || c == 0x0451) {  // Ё, ё
    out[0] = {weight(GroupCyrillic, 0x0435 - CyrillicBase), 1, static_cast<uint8_t>(c == 0x0401)};
  } else if ((c >= 0x0400 && c <= 0x045F) || c == 0x0490 || c == 0x0491) {
    // The other Cyrillic letters of code page 1251, after the Russian alphabet.
    bool upper = c < 0x0410 || c == 0x0490;
    uint32_t lower = c == 0x0490 ? 0x0491 : upper ? c + 0x50 : c;
    out[0] = {weight(GroupCyrillic, 0x100 + lower), 0, static_cast<uint8_t>(upper)};
  } else if (c < 0x100 || (c >= 0x2000 && c < 0x2070)) {
    out[0] = {weight(GroupOtherMark, c), 0, 0};
  } else {
    out[0] = {weight(GroupOther, c), 0, 0};
  }
  return 1;
}

// Reads the units of a text one after the other.
class UnitReader {
 public:
  explicit UnitReader(const char* text) : p_(reinterpret_cast<const unsigned char*>(text)) {}

  // False at the end of the text.
  bool next(Unit* unit) {
    while (held_ == taken_) {
      if (*p_ == 0) return false;
      uint32_t c = nextCodePoint(p_);
      if (ignored(c)) continue;
      held_ = unitsOf(c, units_);
      taken_ = 0;
    }
    *unit = units_[taken_++];
    return true;
  }

 private:
  const unsigned char* p_;
  Unit units_[2] = {};
  int held_ = 0;
  int taken_ = 0;
};

// One level of two texts: the first difference of what field gives, or the shorter
// text first.
template <typename Field>
int compareLevel(const char* a, const char* b, Field field) {
  UnitReader x(a);
  UnitReader y(b);
  Unit u;
  Unit v;
  for (;;) {
    bool moreX = x.next(&u);
    bool moreY = y.next(&v);
    if (!moreX || !moreY) return moreX == moreY ? 0 : moreX ? 1 : -1;
    uint32_t f = field(u);
    uint32_t g = field(v);
    if (f != g) return f < g ? -1 : 1;
  }
}

// The next hyphen or apostrophe: its place (the units before it) and kind; false when
// there is none.
bool nextSpecial(const unsigned char*& p, uint32_t* place, int* kind) {
  while (*p) {
    uint32_t c = nextCodePoint(p);
    if ((*kind = specialKind(c)) != 0) return true;
    if (!ignored(c)) {
      Unit units[2];
      *place += static_cast<uint32_t>(unitsOf(c, units));
    }
  }
  return false;
}

// Hyphens and apostrophes: one further on in the text sorts first, and a text with
// fewer of them before one with more.
int compareSpecials(const char* a, const char* b) {
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  uint32_t placeP = 0;
  uint32_t placeQ = 0;
  for (;;) {
    int kindP = 0;
    int kindQ = 0;
    bool moreP = nextSpecial(p, &placeP, &kindP);
    bool moreQ = nextSpecial(q, &placeQ, &kindQ);
    if (!moreP || !moreQ) return moreP == moreQ ? 0 : moreP ? 1 : -1;
    if (placeP != placeQ) return placeP > placeQ ? -1 : 1;
    if (kindP != kindQ) return kindP < kindQ ? -1 : 1;
  }
}

}  // namespace

int compareTextsPosix(const char* a, const char* b) {
  if (int order = compareLevel(a, b, [](const Unit& u) { return u.primary; })) return order;
  if (int order = compareLevel(a, b, [](const Unit& u) { return uint32_t{u.accent}; }))
    return order;
  if (int order = compareLevel(a, b, [](const Unit& u) { return uint32_t{u.upper}; })) return order;
  return compareSpecials(a, b);
}
