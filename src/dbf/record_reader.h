// The one way a table's live records become the values a conversion takes: a plan worked out
// once per table from the type table (where each field lies, how it is read), and a reader that
// gives each record's values by it. The conversion, the listing of a table and the counts all
// read records through it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_table.h"
#include "dbf/decode_field.h"
#include "dbf/field_types.h"
#include "dbf/memo_file.h"
#include "format/text.h"
#include "platform/result.h"
#include "platform/text_recoder.h"

namespace tabvert::dbf {

// A bit of a record's null flags: the byte of the record it lies in and its mask. A mask of 0
// for a field without the bit, so that testing it needs no branch.
struct FlagBit {
  std::size_t at = 0;
  std::uint8_t mask = 0;
};

// How a field's value is wanted.
enum class Wanted {
  kNot,     // not at all: the plan leaves the field out
  kText,    // as its text
  kNumber,  // as a whole number where its field reads as one straight away, else as its text
};

// How a planned field's value is read, settled once so that each record takes the shortest way
// its fields allow.
enum class Reading {
  kAsStored,     // text that nothing recodes, never null, of no variable length: its bytes
  kRecodedText,  // the same text, recoded: its bytes where they go over as they stand
  kWholeNumber,  // decimal text wanted as a number: read straight to the number where it can be
  kDecoded,      // the rest: decoded, recoded or read from the memo file as its type asks
};

struct PlannedField {
  int number = 0;  // the field's number in the table, from 1
  // Where it lies in the record, from the deletion flag: a field that runs past the end of the
  // record is cut short there, one that starts beyond it is empty.
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint8_t type = 0;
  const FieldType* kind = nullptr;
  FlagBit null;          // set: the field holds no value
  FlagBit varlength;     // set: the field's last byte is its value's length
  bool memo = false;     // its text is read from the memo file
  bool recoded = false;  // its text is recoded into the reader's target
  Reading reading = Reading::kDecoded;
  // A memo's text is read only as far as a reader of this many bytes needs (see MemoFile).
  std::size_t memo_limit = kMemoValueLimit;
};

// The fields of the table in its order, but those wanted not at all; wanted is indexed by the
// field's number (index 0 unused), and a field beyond its end is not wanted. recoding says
// whether text is recoded from the table's code page.
std::vector<PlannedField> PlanFields(const Table& table, std::span<const Wanted> wanted,
                                     bool recoding);

// A planned field's value in a record.
struct FieldValue {
  std::string_view text;               // trimmed, in the reader's target; empty for a number
  std::optional<std::int32_t> number;  // for a field read as a whole number
};

// What reading could not carry over whole, counted as it happens.
struct ReadLosses {
  DecodeLosses decoded;
  // Characters of the table's code page that the target lacks, shown in a plain form or '?'.
  std::int64_t characters_replaced = 0;
  // Memo values left empty because the memo file is damaged there.
  std::int64_t memo_values_lost = 0;
};

class RecordReader {
 public:
  // Reads the table's records by a plan made for them: text in the table's code page is
  // recoded by recoder, into the recoder's target, and taken as stored without one.
  RecordReader(const Table& table, std::span<const Wanted> wanted,
               std::optional<platform::TextRecoder> recoder);

  const std::vector<PlannedField>& Fields() const { return fields_; }

  // The value of the planned field i is taken no further than its first `bytes` bytes once
  // trimmed, and whether it has more: a memo's text is not read further than that tells.
  // Recoded text is read whole all the same, as each of its characters that does not go over
  // counts.
  void TakeNoMoreThan(std::size_t i, std::size_t bytes);

  // Hands take(i, value) the value of each planned field of the record, i its place in the
  // plan, in the plan's order; a value views the record or buffers that the next record reuses.
  // A null field is empty; memo text comes from the memo file. The error is the memo file's,
  // when a read of it failed: the fields after it are not read. Here rather than out of line,
  // so that the caller's work on each value joins the one pass over the fields.
  template <typename Take>
  platform::Result<void> Read(std::string_view record, Take&& take) {
    const PlannedField* planned = fields_.data();
    Buffers* buffers = buffers_.data();
    const char* const bytes = record.data();
    const std::size_t count = fields_.size();
    for (std::size_t i = 0; i < count; ++i, ++planned, ++buffers) {
      std::string_view field(bytes + planned->offset, planned->length);
      FieldValue value;
      if (planned->reading == Reading::kAsStored) {
        value.text = format::TrimBlanks(field);
      } else if (planned->reading == Reading::kRecodedText) {
        // The blanks and NULs trimmed off are ASCII: where what is left goes over as it stands,
        // so does the whole field. Other text is recoded whole, then trimmed, so that a
        // character that becomes a blank ends as a stored one does.
        value.text = format::TrimBlanks(field);
        if (!recoder_->KeepsAsItStands(value.text)) {
          value.text = format::TrimBlanks(Recoded(field, buffers->recoded));
        }
      } else if ((static_cast<std::uint8_t>(bytes[planned->null.at]) & planned->null.mask) != 0) {
        // A field whose null bit is set holds no value: it is an empty one.
      } else {
        if ((static_cast<std::uint8_t>(bytes[planned->varlength.at]) & planned->varlength.mask) !=
                0 &&
            !field.empty()) {
          // The value is shorter than its field; the last byte says how long.
          field = field.substr(
              0, std::min<std::size_t>(field.size() - 1, static_cast<std::uint8_t>(field.back())));
        }
        if (planned->reading == Reading::kWholeNumber) value.number = DecodedWholeNumber(field);
        if (!value.number) {
          if (planned->memo) {
            TABVERT_TRY(field, MemoText(field, planned->memo_limit, buffers->decoded));
          } else {
            field = DecodeValue(field, planned->kind->decoder, dialect_, buffers->decoded,
                                losses_.decoded);
          }
          if (planned->recoded) field = Recoded(field, buffers->recoded);
          value.text = format::TrimBlanks(field);
        }
      }
      take(i, value);
    }
    return {};
  }

  const ReadLosses& Losses() const { return losses_; }

 private:
  // Each field's own buffers, so that its value stays as it is until the next record.
  struct Buffers {
    std::string decoded;  // its decoded text, or its memo text
    std::string recoded;
  };

  platform::Result<std::string_view> MemoText(std::string_view field, std::size_t limit,
                                              std::string& text);
  std::string_view Recoded(std::string_view text, std::string& recoded);

  const Table& table_;
  Dialect dialect_;
  std::optional<platform::TextRecoder> recoder_;
  std::vector<PlannedField> fields_;
  std::vector<Buffers> buffers_;
  ReadLosses losses_;
};

}  // namespace tabvert::dbf
