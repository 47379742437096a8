#include "gedcom/gedcom.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kin {
namespace {

const char MSG_NOT_GEDCOM[] = "\"%s\", line %u: not GEDCOM: %s";
const char MSG_SECOND_RECORD[] =
    "\"%s\", line %u: not GEDCOM: a second record with the cross-reference "
    "@%s@";
const char MSG_UNKNOWN_CHARSET_LINE[] =
    "\"%s\", line %u: unknown character set \"%s\" (known: %s)";
const char MSG_UNKNOWN_CHARSET[] = "unknown character set \"%s\" (known: %s)";

// What makes a line no GEDCOM line, for MSG_NOT_GEDCOM.
const char NO_HEAD[] = "it does not begin with \"0 HEAD\"";
const char NO_LEVEL[] =
    "the line does not begin with a level number and a blank";
const char LEVEL_ABOVE_99[] = "a level number above 99";
const char LEVEL_JUMP[] = "a level number more than one above the line before";
const char NO_TAG[] = "no tag after the level number";
const char BAD_XREF[] = "a cross-reference that is not @X@ and a blank";
const char BAD_TAG[] = "a tag of other characters than letters, digits and _";
const char NO_XREF[] = "an INDI or FAM record without its cross-reference";
const char TOO_LONG[] = "a line of more than 1048576 bytes";

// The longest line kept: far beyond what any exporter writes (GEDCOM
// itself allows 255 characters), and a bound on what a file that is no
// text at all can make the reader hold.
constexpr size_t MAX_LINE = 1048576;

enum ByteForm : uint8_t {
  FORM_UNDECIDED,  // fewer than the bytes that tell it have arrived
  FORM_BYTES,
  FORM_UTF8_MARKED,  // after a UTF-8 byte-order mark
  FORM_UTF16,
};

enum RecordKind : uint8_t {
  RECORD_NONE,
  RECORD_HEAD,
  RECORD_INDIVIDUAL,
  RECORD_FAMILY,
  RECORD_OTHER,
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_tag_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == '_';
}

std::string_view trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// FNV-1a, its bits mixed at the end: cross-references run in series
// (I1, I2, ... I65535), and the open-addressing table probes from the low
// bits, which plain FNV-1a leaves clustered for such keys.
uint32_t xref_hash(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35u;
  hash ^= hash >> 16;
  return hash;
}

}  // namespace

struct GedcomReaderState {
  std::string label;
  bool charset_given = false;  // by the caller, over the CHAR line
  ByteForm form = FORM_UNDECIDED;
  std::string first_bytes;  // held until the form is decided
  Utf16Decoder utf16;
  std::string converted;  // a block of UTF-16 as UTF-8

  std::string line;
  bool after_cr = false;  // an LF next ends no line: CR LF is one line end
  uint32_t line_number = 0;
  int previous_level = -1;
  bool seen_head = false;
  bool ended = false;  // after 0 TRLR

  RecordKind record = RECORD_NONE;
  bool seen_char = false;
  // The individual or family being read: which first lines it has had.
  bool in_name = false;  // the lines under its first NAME
  bool seen_sex = false, seen_rin = false, seen_famc = false;
  bool seen_husband = false, seen_wife = false;
  std::string raw_name;  // its first NAME with CONC and CONT, undecoded

  // The cross-references: an open-addressing table of their numbers + 1
  // (0 is a free slot), and what each names.
  std::vector<uint32_t> slots;
  std::vector<RecordKind> xref_kind;  // RECORD_NONE until defined
  std::vector<uint32_t> xref_record;  // index in individuals or families

  GedcomFile file;
};

namespace {

std::string_view xref_of(const GedcomFile& file, uint32_t xref) {
  return std::string_view(file.xref_text)
      .substr(file.xref_begin[xref],
              file.xref_begin[xref + 1] - file.xref_begin[xref]);
}

void rehash(GedcomReaderState* s, size_t size) {
  s->slots.assign(size, 0);
  size_t mask = size - 1;
  for (uint32_t x = 0; x < s->xref_kind.size(); ++x) {
    size_t h = xref_hash(xref_of(s->file, x)) & mask;
    while (s->slots[h] != 0) h = (h + 1) & mask;
    s->slots[h] = x + 1;
  }
}

// The number of cross-reference `text`, which gets the next number when it
// is new.
uint32_t intern(GedcomReaderState* s, std::string_view text) {
  size_t count = s->xref_kind.size();
  if ((count + 1) * 2 > s->slots.size()) {
    rehash(s, std::max<size_t>(1024, s->slots.size() * 2));
  }
  size_t mask = s->slots.size() - 1;
  size_t h = xref_hash(text) & mask;
  while (s->slots[h] != 0) {
    uint32_t x = s->slots[h] - 1;
    if (xref_of(s->file, x) == text) return x;
    h = (h + 1) & mask;
  }
  uint32_t x = static_cast<uint32_t>(count);
  s->slots[h] = x + 1;
  s->file.xref_text.append(text);
  s->file.xref_begin.push_back(static_cast<uint32_t>(s->file.xref_text.size()));
  s->xref_kind.push_back(RECORD_NONE);
  s->xref_record.push_back(0);
  return x;
}

// The cross-reference number of a pointer value (@F1@), or GEDCOM_DANGLING
// where the value is none.
uint32_t pointer(GedcomReaderState* s, std::string_view value) {
  std::string_view v = trimmed(value);
  if (v.size() < 3 || v.front() != '@' || v.back() != '@') {
    return GEDCOM_DANGLING;
  }
  std::string_view text = v.substr(1, v.size() - 2);
  if (text.find('@') != std::string_view::npos) return GEDCOM_DANGLING;
  return intern(s, text);
}

uint32_t number(std::string_view value) {
  std::string_view v = trimmed(value);
  if (v.empty()) return GEDCOM_NONE;
  uint64_t n = 0;
  for (char c : v) {
    if (!is_digit(c)) return GEDCOM_NONE;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n >= GEDCOM_DANGLING) return GEDCOM_NONE;
  }
  return static_cast<uint32_t>(n);
}

bool not_gedcom(const GedcomReaderState& s, const char* reason, FILE* err) {
  fprintf(err, MSG_NOT_GEDCOM, s.label.c_str(), s.line_number, reason);
  return false;
}

// Ends the record being read; its name is decoded now, in the set the
// header named, which comes before every record.
void finish_record(GedcomReaderState* s) {
  if (s->record == RECORD_INDIVIDUAL) {
    GedcomIndividual& ind = s->file.individuals.back();
    if (ind.has_name) {
      size_t begin = s->file.names.size();
      append_text(s->file.charset,
                  reinterpret_cast<const unsigned char*>(s->raw_name.data()),
                  s->raw_name.size(), &s->file.names);
      ind.name_begin = static_cast<uint32_t>(begin);
      ind.name_size = static_cast<uint32_t>(s->file.names.size() - begin);
    }
  }
  s->record = RECORD_NONE;
  s->in_name = false;
  s->seen_sex = s->seen_rin = s->seen_famc = false;
  s->seen_husband = s->seen_wife = false;
  s->raw_name.clear();
}

bool start_record(GedcomReaderState* s, std::string_view xref,
                  std::string_view tag, FILE* err) {
  finish_record(s);
  RecordKind kind = RECORD_OTHER;
  if (tag == "HEAD") {
    kind = s->seen_head ? RECORD_OTHER : RECORD_HEAD;
    s->seen_head = true;
  } else if (tag == "TRLR") {
    s->ended = true;
    return true;
  } else if (tag == "INDI") {
    kind = RECORD_INDIVIDUAL;
  } else if (tag == "FAM") {
    kind = RECORD_FAMILY;
  }
  bool linkable = kind == RECORD_INDIVIDUAL || kind == RECORD_FAMILY;
  if (linkable && xref.empty()) return not_gedcom(*s, NO_XREF, err);
  if (!xref.empty()) {
    uint32_t x = intern(s, xref);
    if (s->xref_kind[x] != RECORD_NONE) {
      fprintf(err, MSG_SECOND_RECORD, s->label.c_str(), s->line_number,
              printable_gedcom_text(xref).c_str());
      return false;
    }
    s->xref_kind[x] = kind;
    if (kind == RECORD_INDIVIDUAL) {
      s->xref_record[x] = static_cast<uint32_t>(s->file.individuals.size());
      GedcomIndividual ind;
      ind.line = s->line_number;
      ind.xref = x;
      ind.spouse_begin = static_cast<uint32_t>(s->file.links.size());
      s->file.individuals.push_back(ind);
    } else if (kind == RECORD_FAMILY) {
      s->xref_record[x] = static_cast<uint32_t>(s->file.families.size());
      GedcomFamily fam;
      fam.line = s->line_number;
      fam.xref = x;
      fam.child_begin = static_cast<uint32_t>(s->file.links.size());
      s->file.families.push_back(fam);
    }
  }
  s->record = kind;
  return true;
}

// True the first time it is asked for its flag: only a record's first line
// of a tag counts.
bool first_time(bool* seen) {
  bool first = !*seen;
  *seen = true;
  return first;
}

char sex_of(std::string_view value) {
  std::string_view v = trimmed(value);
  char c = v.empty() ? '\0' : v.front();
  return c == 'M' || c == 'm' ? 'M' : c == 'F' || c == 'f' ? 'F' : '\0';
}

// A line of level 2 or more in an individual's record: only CONC and CONT
// right under its first NAME count.
void name_continuation(GedcomReaderState* s, unsigned level,
                       std::string_view tag, std::string_view value) {
  if (level != 2 || !s->in_name) return;
  if (tag == "CONC") {
    s->raw_name.append(value);
  } else if (tag == "CONT") {
    s->raw_name += ' ';
    s->raw_name.append(value);
  }
}

void individual_line(GedcomReaderState* s, unsigned level, std::string_view tag,
                     std::string_view value) {
  if (level >= 2) {
    name_continuation(s, level, tag, value);
    return;
  }
  GedcomIndividual& ind = s->file.individuals.back();
  s->in_name = false;
  if (tag == "NAME") {
    if (!first_time(&ind.has_name)) return;
    s->in_name = true;
    s->raw_name.assign(value);
  } else if (tag == "SEX") {
    if (first_time(&s->seen_sex)) ind.sex = sex_of(value);
  } else if (tag == "RIN") {
    if (first_time(&s->seen_rin)) ind.rin = number(value);
  } else if (tag == "FAMC") {
    if (first_time(&s->seen_famc)) ind.parents = pointer(s, value);
  } else if (tag == "FAMS") {
    uint32_t family = pointer(s, value);
    s->file.links.push_back(family);
    ++s->file.individuals.back().spouse_count;
  }
}

void family_line(GedcomReaderState* s, std::string_view tag,
                 std::string_view value) {
  GedcomFamily& fam = s->file.families.back();
  if (tag == "HUSB") {
    if (first_time(&s->seen_husband)) fam.husband = pointer(s, value);
  } else if (tag == "WIFE") {
    if (first_time(&s->seen_wife)) fam.wife = pointer(s, value);
  } else if (tag == "CHIL") {
    uint32_t child = pointer(s, value);
    s->file.links.push_back(child);
    ++s->file.families.back().child_count;
  }
}

bool header_line(GedcomReaderState* s, unsigned level, std::string_view tag,
                 std::string_view value, FILE* err) {
  if (level != 1 || tag != "CHAR" || !first_time(&s->seen_char)) return true;
  // A byte-order mark or the caller has decided already.
  if (s->charset_given || s->form != FORM_BYTES) return true;
  std::string name(trimmed(value));
  if (!charset_named(name, &s->file.charset)) {
    fprintf(err, MSG_UNKNOWN_CHARSET_LINE, s->label.c_str(), s->line_number,
            printable_gedcom_text(name).c_str(), CHARSET_NAMES);
    return false;
  }
  return true;
}

// The parts of one line.
struct Line {
  unsigned level = 0;
  std::string_view xref;  // without its @s; empty for none
  std::string_view tag;
  std::string_view value;
};

size_t skip_blanks(std::string_view text, size_t i) {
  while (i < text.size() && is_blank(text[i])) ++i;
  return i;
}

// Splits `text`, which holds more than blanks, into *line; the reason it is
// no GEDCOM line, or null.
const char* parse_line(std::string_view text, Line* line) {
  size_t n = text.size();
  size_t i = skip_blanks(text, 0);
  if (!is_digit(text[i])) return NO_LEVEL;
  for (; i < n && is_digit(text[i]); ++i) {
    line->level = line->level * 10 + static_cast<unsigned>(text[i] - '0');
    if (line->level > 99) return LEVEL_ABOVE_99;
  }
  if (i == n) return NO_TAG;
  if (!is_blank(text[i])) return NO_LEVEL;
  i = skip_blanks(text, i);
  if (i < n && text[i] == '@') {
    size_t close = text.find('@', i + 1);
    if (close == std::string_view::npos || close == i + 1 ||
        (close + 1 < n && !is_blank(text[close + 1]))) {
      return BAD_XREF;
    }
    line->xref = text.substr(i + 1, close - i - 1);
    i = skip_blanks(text, close + 1);
  }
  if (i == n) return NO_TAG;
  size_t tag_begin = i;
  while (i < n && is_tag_char(text[i])) ++i;
  if (i == tag_begin || (i < n && !is_blank(text[i]))) return BAD_TAG;
  line->tag = text.substr(tag_begin, i - tag_begin);
  // The value follows one blank; any further blanks are its own.
  if (i < n) line->value = text.substr(i + 1);
  return nullptr;
}

bool read_line(GedcomReaderState* s, FILE* err) {
  ++s->line_number;
  if (s->ended) return true;
  // A blank line, or DOS's end-of-file mark.
  if (s->line.find_first_not_of(" \t\x1a") == std::string::npos) return true;
  Line line;
  const char* fault = parse_line(s->line, &line);
  if (fault != nullptr) return not_gedcom(*s, fault, err);
  if (!s->seen_head) {
    if (line.level != 0 || line.tag != "HEAD") {
      return not_gedcom(*s, NO_HEAD, err);
    }
  } else if (static_cast<int>(line.level) > s->previous_level + 1) {
    return not_gedcom(*s, LEVEL_JUMP, err);
  }
  s->previous_level = static_cast<int>(line.level);

  if (line.level == 0) return start_record(s, line.xref, line.tag, err);
  switch (s->record) {
    case RECORD_HEAD:
      return header_line(s, line.level, line.tag, line.value, err);
    case RECORD_INDIVIDUAL:
      individual_line(s, line.level, line.tag, line.value);
      return true;
    case RECORD_FAMILY:
      if (line.level == 1) family_line(s, line.tag, line.value);
      return true;
    case RECORD_NONE:
    case RECORD_OTHER:
      return true;
  }
  return true;
}

// Splits text into lines at CR, LF and CR LF, which may fall anywhere
// across blocks.
bool take_text(GedcomReaderState* s, const char* text, size_t size, FILE* err) {
  size_t i = 0;
  while (i < size) {
    if (s->after_cr) {
      s->after_cr = false;
      if (text[i] == '\n') {
        ++i;
        continue;
      }
    }
    size_t end = i;
    while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
    if (s->line.size() + (end - i) > MAX_LINE) {
      ++s->line_number;
      return not_gedcom(*s, TOO_LONG, err);
    }
    s->line.append(text + i, end - i);
    if (end == size) return true;
    s->after_cr = text[end] == '\r';
    if (!read_line(s, err)) return false;
    s->line.clear();
    i = end + 1;
  }
  return true;
}

bool take_bytes(GedcomReaderState* s, const unsigned char* bytes, size_t size,
                FILE* err) {
  if (s->form != FORM_UTF16) {
    return take_text(s, reinterpret_cast<const char*>(bytes), size, err);
  }
  s->converted.clear();
  utf16_to_utf8(&s->utf16, bytes, size, &s->converted);
  return take_text(s, s->converted.data(), s->converted.size(), err);
}

// Decides the form from the first bytes held, and reads them.
bool decide_form(GedcomReaderState* s, FILE* err) {
  const std::string& b = s->first_bytes;
  size_t skip = 0;
  s->form = FORM_BYTES;
  if (b.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    s->form = FORM_UTF8_MARKED;
    skip = 3;
  } else if (b.size() >= 2) {
    unsigned char b0 = static_cast<unsigned char>(b[0]);
    unsigned char b1 = static_cast<unsigned char>(b[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
      s->form = FORM_UTF16;
      s->utf16.big_endian = b0 == 0xFE;
      skip = 2;
    } else if ((b0 == 0) != (b1 == 0)) {
      // No mark, but "0 HEAD" in UTF-16 has a zero byte beside the "0".
      s->form = FORM_UTF16;
      s->utf16.big_endian = b0 == 0;
    }
  }
  if (s->form != FORM_BYTES) {
    s->file.charset = CHARSET_UTF8;
    s->file.utf16 = s->form == FORM_UTF16;
  }
  std::string held;
  held.swap(s->first_bytes);
  return take_bytes(s,
                    reinterpret_cast<const unsigned char*>(held.data()) + skip,
                    held.size() - skip, err);
}

// REQUIRES: x names a cross-reference, or is GEDCOM_NONE or GEDCOM_DANGLING.
uint32_t resolve(const GedcomReaderState& s, uint32_t x, RecordKind kind) {
  if (x == GEDCOM_NONE || x == GEDCOM_DANGLING) return x;
  return s.xref_kind[x] == kind ? s.xref_record[x] : GEDCOM_DANGLING;
}

}  // namespace

GedcomReader::GedcomReader() : state(new GedcomReaderState) {}
GedcomReader::~GedcomReader() = default;

std::string_view gedcom_name(const GedcomFile& file,
                             const GedcomIndividual& individual) {
  return std::string_view(file.names)
      .substr(individual.name_begin, individual.name_size);
}

std::string_view gedcom_xref(const GedcomFile& file, uint32_t xref) {
  return xref_of(file, xref);
}

std::string printable_gedcom_text(std::string_view text) {
  std::string shown;
  append_text(CHARSET_ASCII,
              reinterpret_cast<const unsigned char*>(text.data()), text.size(),
              &shown);
  return shown;
}

std::string display_name(std::string_view name) {
  std::string shown;
  bool blank = false;
  for (char c : name) {
    if (c == '/') continue;
    if (is_blank(c)) {
      blank = !shown.empty();
      continue;
    }
    if (blank) shown += ' ';
    blank = false;
    shown += c;
  }
  return shown;
}

bool start_gedcom(const std::string& label, const std::string& charset_name,
                  GedcomReader* reader, FILE* err) {
  GedcomReaderState* s = reader->state.get();
  *s = GedcomReaderState();
  s->label = label;
  s->file.xref_begin.push_back(0);
  if (!charset_name.empty()) {
    if (!charset_named(charset_name, &s->file.charset)) {
      fprintf(err, MSG_UNKNOWN_CHARSET,
              printable_gedcom_text(charset_name).c_str(), CHARSET_NAMES);
      return false;
    }
    s->charset_given = true;
  }
  return true;
}

bool read_gedcom_block(GedcomReader* reader, const unsigned char* bytes,
                       size_t size, FILE* err) {
  GedcomReaderState* s = reader->state.get();
  if (s->form == FORM_UNDECIDED) {
    // Three bytes tell every form.
    size_t take = std::min<size_t>(size, 3 - s->first_bytes.size());
    s->first_bytes.append(reinterpret_cast<const char*>(bytes), take);
    bytes += take;
    size -= take;
    if (s->first_bytes.size() < 3) return true;
    if (!decide_form(s, err)) return false;
  }
  return take_bytes(s, bytes, size, err);
}

bool finish_gedcom(GedcomReader* reader, GedcomFile* file, FILE* err) {
  GedcomReaderState* s = reader->state.get();
  if (s->form == FORM_UNDECIDED && !decide_form(s, err)) return false;
  if (s->form == FORM_UTF16) {
    s->converted.clear();
    finish_utf16(&s->utf16, &s->converted);
    if (!take_text(s, s->converted.data(), s->converted.size(), err)) {
      return false;
    }
  }
  if (!s->line.empty() && !read_line(s, err)) return false;
  if (!s->seen_head) {
    s->line_number = 1;
    return not_gedcom(*s, NO_HEAD, err);
  }
  finish_record(s);

  GedcomFile& f = s->file;
  for (GedcomIndividual& ind : f.individuals) {
    ind.parents = resolve(*s, ind.parents, RECORD_FAMILY);
    for (uint32_t k = 0; k < ind.spouse_count; ++k) {
      uint32_t& link = f.links[ind.spouse_begin + k];
      link = resolve(*s, link, RECORD_FAMILY);
    }
  }
  for (GedcomFamily& fam : f.families) {
    fam.husband = resolve(*s, fam.husband, RECORD_INDIVIDUAL);
    fam.wife = resolve(*s, fam.wife, RECORD_INDIVIDUAL);
    for (uint32_t k = 0; k < fam.child_count; ++k) {
      uint32_t& link = f.links[fam.child_begin + k];
      link = resolve(*s, link, RECORD_INDIVIDUAL);
    }
  }
  *file = std::move(f);
  *s = GedcomReaderState();
  return true;
}

bool read_gedcom(const std::string& label, const std::string& charset_name,
                 const unsigned char* bytes, size_t size, GedcomFile* file,
                 FILE* err) {
  GedcomReader reader;
  return start_gedcom(label, charset_name, &reader, err) &&
         read_gedcom_block(&reader, bytes, size, err) &&
         finish_gedcom(&reader, file, err);
}

}  // namespace kin
